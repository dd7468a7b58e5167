/* Between the C library entry points (Interpose.c) and the virtual driver (VirtualDriver.cpp). */
#ifndef APCI3120SIM_BOUNDARY_H
#define APCI3120SIM_BOUNDARY_H

#ifdef __cplusplus
extern "C" {
#endif

struct apci3120sim_status {
  unsigned mode; /* st_mode */
  unsigned major;
  unsigned minor;
};

struct apci3120sim_entry {
  char name[256];
};

/* Whether a path is the driver's: "/proc/sys/apci3120" or "/dev/apci3120", or anything below them. */
int apci3120sim_is_card_path(const char* path);

/* For card paths. Each returns -1 with errno set on failure. */
int apci3120sim_stat(const char* path, struct apci3120sim_status* status);
int apci3120sim_open(const char* path, int flags);
/* The listing of a card directory, "." and ".." first: a malloc'ed array of *count entries. */
struct apci3120sim_entry* apci3120sim_list(const char* dir, int* count);

/* For descriptors: *handled tells whether the descriptor was one of the driver's. */
int apci3120sim_fstat(int fd, struct apci3120sim_status* status, int* handled);
int apci3120sim_ioctl(int fd, unsigned long request, void* block, int* handled);
int apci3120sim_close(int fd, int* handled);

#ifdef __cplusplus
}
#endif

#endif
