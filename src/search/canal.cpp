#include "search/canal.h"

namespace {

void NeRienEcrire(void*, const std::string_view*, int32_t) {}
void NeRienRapporter(void*, TSkarvolin&, const TRapport&) {}
bool JamaisArreter(void*) {
    return false;
}

}  // namespace

const TCanal CanalMuet = {nullptr, NeRienEcrire, NeRienRapporter, JamaisArreter};
