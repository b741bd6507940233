#include "shell/command_texts.h"

const char menuText[] = "Ostrel &Tempo [v 1.02]...";
const char description[] = "Accelerando/diminuendo";
const char shortName[] = "Ostrel Accel/Rit";
const char baseName[] = "ostreltempo";
