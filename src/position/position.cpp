#include "position/position.h"

#include <cstddef>

#include "platform/plateforme.h"
#include "position/tables.h"

TPosition* CreerPosition(bool grandesPages) {
    // Zeroed pages are not touched until used: the move lists cost nothing until
    // then. Large pages spare the move generator a TLB miss per ply.
    void* bloc = PlateformeAllouer(sizeof(TPosition), grandesPages);
    if (bloc == nullptr) return nullptr;
    auto* p = static_cast<TPosition*>(bloc);  // every field is a plain record: zero is valid
    ConstruireTables(*p);
    return p;
}

void DetruirePosition(TPosition* p) {
    PlateformeLiberer(p, sizeof(TPosition));
}

void CopierPosition(TPosition& copie, const TPosition& p) {
    // Everything before the per-ply records, then those records up to the ply
    // (one more bitboard record: a move made on the copy builds it), then the
    // fields after the move lists.
    const auto octets = [](const auto& champ) { return reinterpret_cast<const char*>(&champ); };
    const auto copier = [&](const auto& champ, std::size_t taille) {
        std::memcpy(reinterpret_cast<char*>(&copie) + (octets(champ) - octets(p)), &champ, taille);
    };
    copier(p.Rayons, static_cast<std::size_t>(octets(p.Journal) - octets(p.Rayons)));
    const auto plies = static_cast<std::size_t>(p.Ply + 1);
    copier(p.Journal, plies * sizeof(TJournalCoup));
    copier(p.HistoriqueCles, plies * sizeof(uint64_t));
    copier(p.Bitboards, (plies + 1) * sizeof(TBitboards));
    copier(p.ClesPieces, sizeof(p.ClesPieces));
    copier(p.NbPieces,
           sizeof(TPosition) - static_cast<std::size_t>(octets(p.NbPieces) - octets(p)));
}
