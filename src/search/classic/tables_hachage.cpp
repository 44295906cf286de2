#include "search/classic/tables_hachage.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/plateforme.h"
#include "search/classic/chercheur.h"

namespace {

// Tables from this many slots on are emptied by several threads.
inline constexpr uint64_t EntreesParFilMin = uint64_t{1} << 24;

// Copies a slot's move into a remembered move; a slot without a move only marks
// Piece and Arrivee as none and leaves Promotion as it was.
inline void CopieCoupSlot(const EntreeHachage& e, TCoupMemorise& coup) {
    if (e.Piece == -1) {
        coup.Piece = -1;
        coup.Arrivee = -1;
        return;
    }
    coup.Piece = e.Piece;
    coup.Arrivee = e.Arrivee;
    coup.Promotion = e.Promotion;
}

// The write of a slot, shared by both tables: key and move, move squares only
// when there is a move.
inline void EcritSlot(EntreeHachage& e, uint64_t cle, int16_t score, uint8_t borne, int8_t piece,
                      int8_t arrivee, int8_t promotion) {
    e.Cle = cle;
    e.Piece = piece;
    if (piece != -1) {
        e.Arrivee = arrivee;
        e.Promotion = promotion;
    }
    e.Score = score;
    e.Borne = borne;
}

// The score a matching slot answers when its bound decides, else PasDeCoupure:
// exact scores always, upper bounds at or below Alpha, lower bounds at or above Beta.
inline int16_t Coupure(const EntreeHachage& e, int16_t alpha, int16_t beta) {
    if (e.Borne == BorneExacte) return e.Score;
    if (e.Borne == BorneSuperieure && e.Score <= alpha) return alpha;
    if (e.Borne == BorneInferieure && e.Score >= beta) return beta;
    return PasDeCoupure;
}

}  // namespace

bool AllouerTables(TTablesHachage& t, uint64_t nbEntrees) {
    // Zeroed pages are not touched until the tables are emptied (a new game); large
    // pages make that first fill cheap and spare the search a TLB miss per probe.
    const uint64_t octets = nbEntrees * sizeof(EntreeHachage);
    void* principale = PlateformeAllouer(octets);
    void* quiescence = principale != nullptr ? PlateformeAllouer(octets) : nullptr;
    if (quiescence == nullptr) {
        PlateformeLiberer(principale, octets);
        return false;
    }
    LibererTables(t);
    t.TableHachage = static_cast<EntreeHachage*>(principale);
    t.TableHachageQ = static_cast<EntreeHachage*>(quiescence);
    t.NbEntreesEnService = nbEntrees;
    return true;
}

void LibererTables(TTablesHachage& t) {
    const uint64_t octets = t.NbEntreesEnService * sizeof(EntreeHachage);
    PlateformeLiberer(t.TableHachage, octets);
    PlateformeLiberer(t.TableHachageQ, octets);
    t = TTablesHachage{};
}

void ViderTables(TTablesHachage& t) {
    // Only the key and the move mark a slot empty; the loop is a plain strided
    // store over the tables and runs at memory speed. A large table (the full
    // mode's Hash) is emptied by one thread a stretch, since its pages are
    // touched for the first time here.
    const uint64_t n = t.NbEntreesEnService;
    const auto vider = [&t](uint64_t debut, uint64_t fin) {
        for (EntreeHachage* table : {t.TableHachage, t.TableHachageQ})
            for (uint64_t i = debut; i < fin; ++i) {
                table[i].Cle = CleVide;
                table[i].Piece = -1;
            }
    };
    const uint64_t fils = n >= EntreesParFilMin
                              ? std::clamp<uint64_t>(std::thread::hardware_concurrency(), 1, 32)
                              : 1;
    // Helpers take stretches from the end; this thread empties what is left.
    std::vector<std::thread> aides;
    uint64_t reste = n;
    try {
        for (uint64_t k = fils - 1; k >= 1; --k) {
            const uint64_t debut = n * k / fils;
            aides.emplace_back(vider, debut, reste);
            reste = debut;
        }
    } catch (const std::system_error&) {
        // No more threads to be had: this one takes the rest.
    }
    vider(0, reste);
    for (std::thread& aide : aides) aide.join();
    t.NbEntreesRemplies = 0;
}

int16_t SondeHachage(const TChercheur& ch, int16_t profondeur, int16_t alpha, int16_t beta) {
    const uint64_t cle = ch.Position.CleHachage;
    const EntreeHachage& e = ch.Tables.TableHachage[ch.Tables.Slot(cle)];
    // Another position's slot: no answer, CoupHachage untouched.
    if (e.Cle != cle) return PasDeCoupure;
    // Deep enough and the bound decides: a cut.
    if (e.Profondeur >= profondeur) {
        const int16_t v = Coupure(e, alpha, beta);
        if (v != PasDeCoupure) return v;
    }
    // No cut: the slot's move goes to move ordering.
    CopieCoupSlot(e, ch.Etat.CoupHachage);
    return PasDeCoupure;
}

void StockeHachage(const TChercheur& ch, int16_t profondeur, int16_t score, uint8_t borne,
                   int8_t piece, int8_t arrivee, int8_t promotion) {
    const uint64_t cle = ch.Position.CleHachage;
    EntreeHachage& e = ch.Tables.TableHachage[ch.Tables.Slot(cle)];
    // Count the slots found empty.
    if (e.Cle == CleVide) ++ch.Tables.NbEntreesRemplies;
    // Always replace.
    EcritSlot(e, cle, score, borne, piece, arrivee, promotion);
    e.Profondeur = profondeur;
}

int16_t SondeHachageQ(const TChercheur& ch, int16_t alpha, int16_t beta) {
    const uint64_t cle = ch.Position.CleHachage;
    const EntreeHachage& e = ch.Tables.TableHachageQ[ch.Tables.Slot(cle)];
    // The position's own slot: the bound may decide, whatever the depth.
    if (e.Cle == cle) {
        const int16_t v = Coupure(e, alpha, beta);
        if (v != PasDeCoupure) return v;
    }
    // Otherwise, even for another position's slot, its move is taken.
    CopieCoupSlot(e, ch.Etat.CoupHachageQ);
    return PasDeCoupure;
}

void StockeHachageQ(const TChercheur& ch, int16_t score, uint8_t borne, int8_t piece,
                    int8_t arrivee, int8_t promotion) {
    const uint64_t cle = ch.Position.CleHachage;
    EcritSlot(ch.Tables.TableHachageQ[ch.Tables.Slot(cle)], cle, score, borne, piece, arrivee,
              promotion);
}
