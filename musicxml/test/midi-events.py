#!/usr/bin/python3
"""Prints a MIDI file's tempo map and notes as JSON, read with mido.

{"tempos": [[quarters, bpm], ...], "notes": [[track, channel, pitch, onset, duration], ...]}
Positions and durations are in quarter notes from the start of the file.
"""
import json
import sys

import mido


def main(path):
    midi = mido.MidiFile(path)
    per_quarter = midi.ticks_per_beat
    tempos = []
    notes = []
    for track_index, track in enumerate(midi.tracks):
        now = 0
        sounding = {}
        for message in track:
            now += message.time
            if message.type == "set_tempo":
                tempos.append([now / per_quarter, mido.tempo2bpm(message.tempo)])
            elif message.type == "note_on" and message.velocity > 0:
                sounding.setdefault((message.channel, message.note), []).append(now)
            elif message.type in ("note_off", "note_on"):
                starts = sounding.get((message.channel, message.note))
                if starts:
                    start = starts.pop(0)
                    notes.append([track_index, message.channel, message.note,
                                  start / per_quarter, (now - start) / per_quarter])
    tempos.sort(key=lambda t: t[0])
    notes.sort()
    json.dump({"tempos": tempos, "notes": notes}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
