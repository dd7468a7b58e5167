#pragma once
// What the leg drive relies on of the APCI-3120 Linux driver: its two requests and their argument blocks.

#include <cstdint>

// Writes analog outputs first_channel .. first_channel + channel_count - 1.
struct apci3120_write_block
{
  std::uint32_t first_channel;
  std::uint32_t channel_count;
  std::uint32_t ranges[8]; // output voltage range code of each output
  std::uint32_t values[8]; // output code of each output
};

// Converts the listed inputs; on success the driver replaces words 0 to 15 by the sixteen codes read
// (word j holds the code of input channel j).
struct apci3120_read_block
{
  std::uint32_t channel_count;
  std::uint32_t channels[16];
  std::uint32_t gains[16];
  std::uint32_t polarities[16];
  std::uint32_t conversion_time;
};

constexpr int kApci3120Entrees = 16;
constexpr int kApci3120Sorties = 8;

// The size field of both numbers says 4 bytes although the blocks are larger: the driver expects them so.
constexpr unsigned long APCI3120_WRITE_ANALOG_OUTPUTS = 0x40044107UL; // write, type 'A', number 7
constexpr unsigned long APCI3120_READ_ANALOG_INPUTS = 0xC0044106UL;   // read and write, type 'A', number 6

static_assert(sizeof(apci3120_write_block) == 72, "the driver expects a write block of 18 words");
static_assert(sizeof(apci3120_read_block) == 200, "the driver expects a read block of 50 words");
static_assert(APCI3120_WRITE_ANALOG_OUTPUTS == ((1UL << 30) | (4UL << 16) | ('A' << 8) | 7),
              "write request: direction write, size 4, type 'A', number 7");
static_assert(APCI3120_READ_ANALOG_INPUTS == ((3UL << 30) | (4UL << 16) | ('A' << 8) | 6),
              "read request: direction read and write, size 4, type 'A', number 6");
