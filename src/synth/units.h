// The ten signal units, every one inline so that a renderer may run a unit
// over many frames without a call per frame. The opcode table in machine.cpp
// holds the same functions.
#pragma once
#include "unit_common.h"

#include "env.h"
#include "vco.h"
#include "vcf.h"
#include "dst.h"
#include "dll.h"
#include "dll_block.h"
#include "acc.h"
#include "small_units.h"
