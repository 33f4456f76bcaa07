// The output the show is guarded by, each piece as the sha256 of its raw
// bytes: the song, the envelope table, the four L-system strings, the seven
// pictures and the golden frames' reference pictures. The table of these
// hashes is tests/golden_hashes.csv; scripts/golden.sh writes it afresh.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct GoldenHash {
  std::string what;    // song, envelopes, lsystem, art or frame
  std::string name;    // which one of its kind
  std::string sha256;  // lower-case hex
};

// The sha256 of some bytes, in lower-case hex.
std::string sha256_hex(const std::vector<uint8_t>& bytes);

// Every row, in table order. Renders the whole song, so it takes a while.
std::vector<GoldenHash> compute_golden_hashes();

// The table as committed, header line skipped; empty when it cannot be read.
std::vector<GoldenHash> read_golden_table(const std::string& path);
void write_golden_table(const std::vector<GoldenHash>& rows, FILE* out);

// Where the table and the reference pictures live in the source tree.
std::string golden_table_path();
