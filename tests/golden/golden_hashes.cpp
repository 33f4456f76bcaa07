/*
 * Recomputes the sha256 of each guarded piece, and reads or writes the table those hashes are
 * compared with. compute_golden_hashes fills the global synth buffers and L-system slots before
 * hashing them. Float data goes through little_endian on its way to sha256_hex, while strings and
 * picture bytes are hashed as they are. The order of the rows is part of the result, since the
 * table is compared with it row by row.
 */
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "art.h"
#include "golden_hashes.h"
#include "lsystem.h"
#include "playback.h"
#include "png_read.h"
#include "synth.h"

// Two zero-padded digits per byte, so 0x0a gives 0a and the 32-byte digest gives 64 characters.
std::string sha256_hex(const std::vector<uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int k = 0; k < length; ++k) {
    snprintf(pair, sizeof pair, "%02x", digest[k]);
    hex += pair;
  }
  return hex;
}

namespace {

// Floats as little-endian 32-bit words, whatever the machine's own order.
std::vector<uint8_t> little_endian(const float* values, size_t n) {
  std::vector<uint8_t> bytes(n * 4);
  for (size_t k = 0; k < n; ++k) {
    uint32_t bits;
    // Copies the bit pattern, not the value: 1.0f is 0x3f800000 and comes out as 00 00 80 3f.
    memcpy(&bits, &values[k], 4);
    for (int b = 0; b < 4; ++b) bytes[4 * k + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  return bytes;
}

// The golden frames' reference pictures, in show order.
const char* const kFrames[] = {"intro",      "first_tree",  "title",   "second_tree",
                               "third_tree", "fourth_tree", "credits", "finale"};

}  // namespace

std::string golden_table_path() { return std::string(VELQUANTA_SOURCE_DIR) + "/tests/golden_hashes.csv"; }

std::vector<GoldenHash> compute_golden_hashes() {
  std::vector<GoldenHash> rows;
  // Has to run before the rows below, which hash the global buffers as they stand.
  synth_render(synthBuffer);
  rows.push_back({"song", "synthBuffer", sha256_hex(little_endian(synthBuffer, SYNTH_SONG_FRAMES * 2))});
  rows.push_back({"envelopes", "synth_envelope_buffer",
                  sha256_hex(little_endian(&synth_envelope_buffer[0][0],
                                           static_cast<size_t>(SYNTH_ENVELOPE_ROWS) * SYNTH_ENVELOPE_COLUMNS))});

  // The strings as start-up leaves them; the process starts with empty slots.
  lsystem_clear_rules();
  lsystem_define();
  lsystem_iteration();
  for (int slot = 0; slot < 4; ++slot) {
    const char* s = lsystem_axiom[slot];
    // strnlen keeps the read inside the slot even without a terminator; the terminator itself is
    // not hashed.
    rows.push_back({"lsystem", "slot" + std::to_string(slot),
                    sha256_hex(std::vector<uint8_t>(s, s + strnlen(s, LSYSTEM_SLOT_BYTES)))});
  }

  for (const art_asset& a : art_assets)
    rows.push_back({"art", a.name, sha256_hex(little_endian(a.data, static_cast<size_t>(a.stored) * a.per_triangle))});

  for (const char* frame : kFrames) {
    RgbImage image;
    const std::string path = std::string(VELQUANTA_SOURCE_DIR) + "/tests/capture/golden/" + frame + ".png";
    // A picture that cannot be read still gets its row, so the row count holds and the comparison
    // can name the frame.
    rows.push_back({"frame", frame, read_png(path, image) ? sha256_hex(image.rgb) : "unreadable"});
  }
  return rows;
}

std::vector<GoldenHash> read_golden_table(const std::string& path) {
  std::vector<GoldenHash> rows;
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return rows;  // the header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    // A line with too few commas leaves its later fields empty.
    GoldenHash row;
    std::getline(fields, row.what, ',');
    std::getline(fields, row.name, ',');
    std::getline(fields, row.sha256, ',');
    rows.push_back(row);
  }
  return rows;
}

// Fields are written without quotes, so they must hold no comma for read_golden_table to split
// them again.
void write_golden_table(const std::vector<GoldenHash>& rows, FILE* out) {
  fprintf(out, "what,name,sha256\n");
  for (const GoldenHash& row : rows) fprintf(out, "%s,%s,%s\n", row.what.c_str(), row.name.c_str(), row.sha256.c_str());
}
