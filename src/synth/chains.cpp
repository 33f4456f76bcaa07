// The 14 chains of the song, one line per unit: its type and its parameter
// bytes in stream order. The command and value streams are built from this
// table at compile time, so the table is the single place to read them.
#include <array>

#include "unit_types.h"

namespace {

struct UnitRow {
  uint8_t op;  // SYN_END closes a chain
  uint8_t bytes[8];
};

constexpr uint8_t ENV = SYN_ENV, VCO = SYN_VCO, VCF = SYN_VCF, DST = SYN_DST, DLL = SYN_DLL,
                  FOP = SYN_FOP, FST = SYN_FST, PAN = SYN_PAN, OUT = SYN_OUT, ACC = SYN_ACC,
                  END = SYN_END;

constexpr UnitRow chain_rows[] = {
    // 0: single long note near the end (tick 1130)
    {ENV, {82, 105, 64, 89, 128}},
    {FST, {94, 2}},
    {VCO, {10, 70, 116, 14, 22, 81, 1}},
    {FOP, {2}},
    {VCO, {88, 58, 15, 20, 33, 128, 2}},
    {FOP, {3}},
    {VCO, {128, 64, 2, 83, 101, 128, 17}},
    {FST, {36, 18}},
    {FOP, {3}},
    {VCF, {31, 103, 1}},
    {DLL, {64, 128, 107, 19, 0, 0, 16, 1}},
    {PAN, {64}},
    {OUT, {64, 61}},
    {END, {}},
    // 1: kick drum, a sine with a falling pitch envelope
    {ENV, {0, 24, 105, 55, 69}},
    {FST, {128, 2}},
    {ENV, {0, 64, 41, 106, 128}},
    {FST, {77, 41}},
    {FOP, {1}},
    {VCO, {45, 107, 32, 64, 66, 128, 1}},
    {FOP, {3}},
    {PAN, {64}},
    {OUT, {103, 0}},
    {END, {}},
    // 2: snare, two pitch-swept sines and filtered noise
    {ENV, {0, 74, 97, 75, 128}},
    {FST, {128, 2}},
    {ENV, {0, 90, 81, 100, 128}},
    {FST, {89, 49}},
    {FST, {65, 57}},
    {FOP, {1}},
    {VCO, {32, 49, 0, 64, 64, 64, 1}},
    {VCO, {54, 45, 0, 64, 26, 64, 1}},
    {VCO, {64, 64, 0, 64, 64, 64, 8}},
    {VCF, {64, 128, 1}},
    {FOP, {2}},
    {FOP, {2}},
    {FOP, {3}},
    {VCO, {39, 64, 38, 64, 16, 128, 24}},
    {FST, {24, 132}},
    {FOP, {1}},
    {VCF, {35, 112, 8}},
    {DLL, {40, 128, 0, 53, 0, 0, 16, 1}},
    {PAN, {64}},
    {OUT, {6, 3}},
    {END, {}},
    // 3: hi-hat, noise through a band-pass filter
    {ENV, {0, 6, 13, 10, 37}},
    {VCO, {64, 64, 64, 64, 74, 128, 8}},
    {FOP, {3}},
    {VCF, {128, 55, 4}},
    {PAN, {64}},
    {DLL, {64, 128, 29, 64, 0, 0, 17, 1}},
    {FOP, {5}},
    {DLL, {64, 128, 64, 64, 0, 0, 16, 1}},
    {FOP, {5}},
    {VCO, {12, 5, 99, 60, 39, 128, 4}},
    {FST, {35, 4}},
    {FOP, {3}},
    {OUT, {7, 21}},
    {END, {}},
    // 4: distorted, sample-and-held triangle-saws with a long echo
    {ENV, {0, 128, 0, 75, 111}},
    {FST, {105, 69}},
    {ENV, {70, 108, 37, 39, 128}},
    {FST, {38, 92}},
    {FOP, {1}},
    {VCO, {47, 64, 31, 60, 10, 68, 2}},
    {FOP, {1}},
    {VCO, {71, 64, 97, 14, 53, 128, 2}},
    {VCO, {64, 57, 65, 74, 57, 128, 2}},
    {FOP, {2}},
    {DST, {127, 38}},
    {VCF, {3, 13, 2}},
    {FOP, {3}},
    {VCF, {34, 74, 4}},
    {DLL, {86, 128, 100, 42, 45, 99, 16, 1}},
    {PAN, {64}},
    {OUT, {9, 23}},
    {END, {}},
    // 5: melodic voice, two pulse oscillators, swept low-pass, modulated echo
    {ENV, {49, 64, 83, 64, 128}},
    {ENV, {52, 77, 40, 104, 128}},
    {FST, {97, 60}},
    {FOP, {1}},
    {VCO, {64, 62, 7, 29, 47, 128, 4}},
    {VCO, {88, 64, 7, 6, 106, 128, 4}},
    {FOP, {2}},
    {VCF, {13, 52, 1}},
    {FOP, {3}},
    {DLL, {68, 89, 93, 29, 36, 60, 18, 1}},
    {PAN, {64}},
    {OUT, {45, 22}},
    {END, {}},
    // 6: high rhythmic blip, sent to the reverb only
    {ENV, {41, 68, 0, 0, 112}},
    {FST, {100, 60}},
    {VCO, {64, 60, 21, 30, 86, 64, 1}},
    {FST, {105, 3}},
    {VCO, {52, 68, 12, 12, 82, 64, 2}},
    {FOP, {2}},
    {FOP, {3}},
    {VCF, {64, 31, 1}},
    {DLL, {86, 128, 53, 3, 0, 0, 16, 1}},
    {PAN, {64}},
    {OUT, {0, 29}},
    {END, {}},
    // 7: melody, a sine two octaves up, with echoes
    {ENV, {23, 56, 40, 65, 128}},
    {FST, {83, 22}},
    {VCO, {88, 64, 0, 80, 70, 128, 1}},
    {FOP, {3}},
    {PAN, {64}},
    {DLL, {95, 64, 83, 4, 38, 81, 16, 1}},
    {FOP, {5}},
    {DLL, {64, 128, 33, 17, 0, 0, 19, 1}},
    {FOP, {5}},
    {OUT, {21, 64}},
    {END, {}},
    // 8: low rhythmic line, ring-modulated pulse and triangle-saw
    {ENV, {0, 80, 0, 39, 62}},
    {FST, {122, 2}},
    {FST, {103, 53}},
    {ENV, {71, 128, 0, 107, 128}},
    {FST, {46, 76}},
    {FOP, {1}},
    {VCO, {88, 64, 10, 27, 75, 126, 4}},
    {VCO, {52, 64, 18, 50, 84, 104, 2}},
    {FOP, {3}},
    {VCF, {61, 76, 1}},
    {VCF, {77, 33, 8}},
    {VCF, {15, 94, 2}},
    {FOP, {3}},
    {PAN, {64}},
    {OUT, {94, 8}},
    {END, {}},
    // 9: string pad, voice A, two triangle-saws with vibrato
    {ENV, {88, 88, 88, 88, 88}},
    {VCO, {76, 64, 64, 64, 64, 64, 17}},
    {FST, {79, 42}},
    {FST, {82, 53}},
    {FOP, {1}},
    {VCO, {64, 66, 66, 81, 61, 113, 2}},
    {VCO, {64, 63, 64, 52, 64, 64, 2}},
    {FOP, {2}},
    {FOP, {3}},
    {VCF, {55, 115, 8}},
    {DLL, {64, 128, 88, 9, 0, 0, 16, 1}},
    {PAN, {64}},
    {OUT, {0, 77}},
    {END, {}},
    // 10: string pad, voice B, chain 9 with another echo and send
    {ENV, {88, 88, 88, 88, 88}},
    {VCO, {76, 64, 64, 64, 64, 64, 17}},
    {FST, {79, 42}},
    {FST, {82, 53}},
    {FOP, {1}},
    {VCO, {64, 66, 66, 81, 61, 113, 2}},
    {VCO, {64, 63, 64, 52, 64, 64, 2}},
    {FOP, {2}},
    {FOP, {3}},
    {VCF, {55, 115, 8}},
    {DLL, {64, 128, 89, 9, 0, 0, 16, 1}},
    {PAN, {64}},
    {OUT, {0, 61}},
    {END, {}},
    // 11: melodic voice, triangle-saw and sine with vibrato, echo on the right
    {ENV, {61, 118, 47, 86, 25}},
    {FST, {62, 2}},
    {VCO, {76, 64, 86, 91, 86, 128, 2}},
    {VCO, {76, 72, 86, 36, 67, 128, 1}},
    {VCO, {80, 60, 0, 56, 106, 128, 17}},
    {FST, {79, 18}},
    {FST, {71, 22}},
    {FOP, {1}},
    {FOP, {2}},
    {FOP, {3}},
    {VCF, {55, 124, 8}},
    {VCF, {58, 115, 8}},
    {PAN, {64}},
    {FOP, {5}},
    {DLL, {80, 128, 0, 21, 0, 0, 16, 1}},
    {FOP, {5}},
    {OUT, {32, 28}},
    {END, {}},
    // 12: held pad, the design of instrument 11 with stereo echoes
    {ENV, {71, 118, 83, 86, 89}},
    {FST, {62, 2}},
    {VCO, {52, 64, 86, 91, 78, 128, 2}},
    {VCO, {52, 65, 1, 17, 68, 128, 1}},
    {VCO, {70, 60, 0, 56, 106, 128, 17}},
    {FST, {69, 18}},
    {FST, {61, 22}},
    {FOP, {1}},
    {FOP, {2}},
    {FOP, {3}},
    {VCF, {53, 28, 8}},
    {VCF, {46, 96, 8}},
    {PAN, {64}},
    {DLL, {64, 128, 60, 64, 0, 0, 17, 1}},
    {FOP, {5}},
    {DLL, {64, 128, 46, 9, 0, 0, 16, 1}},
    {FOP, {5}},
    {OUT, {29, 11}},
    {END, {}},
    // global: reverb on the aux sum, mixed with the main sum
    {ACC, {8}},
    {DLL, {8, 128, 113, 64, 0, 0, 0, 8}},
    {FOP, {5}},
    {DLL, {40, 128, 107, 64, 0, 0, 8, 8}},
    {FOP, {5}},
    {ACC, {0}},
    {FOP, {8}},
    {OUT, {64, 0}},
    {END, {}},
};

constexpr int count_values() {
  int n = 0;
  for (const UnitRow& row : chain_rows) n += syn_unit_types[row.op].params;
  return n;
}

constexpr int rows = sizeof chain_rows / sizeof chain_rows[0];
static_assert(rows == SYN_COMMAND_BYTES, "203 command bytes: 189 units and 14 chain ends");
static_assert(count_values() == SYN_VALUE_BYTES, "642 parameter bytes");

constexpr std::array<uint8_t, SYN_COMMAND_BYTES> build_commands() {
  std::array<uint8_t, SYN_COMMAND_BYTES> out{};
  for (int i = 0; i < rows; ++i) out[i] = chain_rows[i].op;
  return out;
}

constexpr std::array<uint8_t, SYN_VALUE_BYTES + SYN_VALUE_PADDING> build_values() {
  std::array<uint8_t, SYN_VALUE_BYTES + SYN_VALUE_PADDING> out{};
  int n = 0;
  for (const UnitRow& row : chain_rows)
    for (int j = 0; j < syn_unit_types[row.op].params; ++j) out[n++] = row.bytes[j];
  return out;
}

}  // namespace

const std::array<uint8_t, SYN_COMMAND_BYTES> syn_commands = build_commands();
const std::array<uint8_t, SYN_VALUE_BYTES + SYN_VALUE_PADDING> syn_values = build_values();
