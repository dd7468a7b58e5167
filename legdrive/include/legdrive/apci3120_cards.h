#pragma once
// Discovery of the APCI-3120 card device nodes.

struct dirent;

// Finds the card nodes under "/proc/sys/apci3120" (node "<dir>/<entry>/ctrl") or else "/dev/apci3120"
// (node "<dir>/<entry>"), opens each one read-write and stores a new malloc'ed table in *cartes, with
// one slot per node found: slot m holds the descriptor of the node whose minor number is m, -1 where no
// node has that minor. A node whose minor number has no slot (not below the number of nodes) is
// reported on standard error, closed and left out; of two nodes with the same minor, the later one is
// kept and the earlier one closed.
// Returns the number of nodes found. Returns 0 without writing *cartes when the directory holds no node
// or cannot be listed; returns 0 with *cartes null when the table cannot be allocated.
// Ends the process with status 1 when neither directory exists or a node cannot be opened, cannot be
// examined or is not a character device.
// The caller owns the table and the descriptors (CTableCartes takes them over).
int apci3120_find_cards(int** cartes);

// The listing filter of discovery: 0 for the entries "." and "..", 1 for every other one.
int get_real_dir_entry(const struct dirent* entree);
