// Move generation and the searches reach the attack test through here.
#pragma once

#include "position/attaques.h"
