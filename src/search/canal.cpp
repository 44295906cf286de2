/*
 * Gives the silent channel real empty callbacks, since Ecrire calls its pointer untested.
 */
#include "search/canal.h"

namespace {

void NeRienEcrire(void*, const std::string_view*, int32_t) {}
void NeRienRapporter(void*, const TRapport&) {}

}  // namespace

const TCanal CanalMuet = {nullptr, NeRienEcrire, NeRienRapporter};
