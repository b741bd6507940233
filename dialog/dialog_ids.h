/* Identifiers of the tempo dialog's template and its controls. The template
 * (tempo_dialog.rc, read by windres) and the dialog code share them, so they
 * are plain preprocessor numbers: windres understands nothing else. */
#ifndef OSTREL_DIALOG_IDS_H
#define OSTREL_DIALOG_IDS_H

#define IDD_TEMPO_DIALOG 20128

/* Start tempo: the note-value radio buttons run 16th, 8th, quarter, half,
 * whole, so that button IDC_START_16TH + v stands for note value v, up to
 * IDC_START_LAST_NOTE; the dialog checks at compile time that there is one
 * for each row of NOTE_VALUES. */
#define IDC_START_FRAME 101
#define IDC_START_16TH 102
#define IDC_START_8TH 103
#define IDC_START_QUARTER 104
#define IDC_START_HALF 105
#define IDC_START_WHOLE 106
#define IDC_START_LAST_NOTE IDC_START_WHOLE
#define IDC_START_DOTTED 109
#define IDC_START_EQUALS 110
#define IDC_START_TEMPO 111
#define IDC_START_SPIN 112

/* Stop tempo, laid out like the start tempo. */
#define IDC_STOP_FRAME 121
#define IDC_STOP_16TH 122
#define IDC_STOP_8TH 123
#define IDC_STOP_QUARTER 124
#define IDC_STOP_HALF 125
#define IDC_STOP_WHOLE 126
#define IDC_STOP_LAST_NOTE IDC_STOP_WHOLE
#define IDC_STOP_DOTTED 129
#define IDC_STOP_EQUALS 130
#define IDC_STOP_TEMPO 131
#define IDC_STOP_SPIN 132

#define IDC_REMOVE 135

/* What is written directly after the selection: button
 * IDC_AFTER_NONE + a stands for afterAction a, up to IDC_AFTER_LAST. */
#define IDC_AFTER_FRAME 141
#define IDC_AFTER_NONE 142
#define IDC_AFTER_INSERT_STOP 143
#define IDC_AFTER_INSERT_START 144
#define IDC_AFTER_LAST IDC_AFTER_INSERT_START

#endif
