// The host's tempo-change record, the key that addresses it, and the tag that
// names the record kind in every load, creation and deletion.
#pragma once

#include <stddef.h>
#include <stdint.h>

// 'otAC', most significant byte first.
constexpr uint32_t TEMPO_RECORD_TAG = 0x6F744143;

// The size passed with every load and creation.
constexpr uint32_t TEMPO_RECORD_SIZE = 12;

// A new record is created with this incidence; the host gives it its own.
constexpr int16_t INCIDENCE_APPEND = -1;

struct RecordKey {
    int16_t measure;
    int16_t incidence;  // 0, 1, 2, ... among the measure's tempo records
};

struct TempoChangeRecord {
    int32_t position;    // ticks from the start of the measure
    int32_t tempoValue;  // host tempo value
    int16_t scale;       // always written as TEMPO_RECORD_SCALE
    int16_t reserved;    // always written as 0
};

constexpr int16_t TEMPO_RECORD_SCALE = 1000;

static_assert(sizeof(RecordKey) == 4, "RecordKey is 4 bytes");
static_assert(offsetof(RecordKey, measure) == 0, "layout");
static_assert(offsetof(RecordKey, incidence) == 2, "layout");
static_assert(sizeof(TempoChangeRecord) == TEMPO_RECORD_SIZE, "12 bytes");
static_assert(offsetof(TempoChangeRecord, position) == 0, "layout");
static_assert(offsetof(TempoChangeRecord, tempoValue) == 4, "layout");
static_assert(offsetof(TempoChangeRecord, scale) == 8, "layout");
static_assert(offsetof(TempoChangeRecord, reserved) == 10, "layout");
