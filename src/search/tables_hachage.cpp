#include "search/tables_hachage.h"

namespace {

// The slot of the current position: the key's remainder by the number of slots
// in use. Keys have their top bit clear, so the plain unsigned remainder is the
// index. Whole tables are the rule: their remainder stays a division by a constant.
inline uint64_t IndexSlot(const TSkarvolin& m) {
    if (m.NbEntreesEnService == TailleTables)
        return m.CleHachage % static_cast<uint64_t>(TailleTables);
    return m.CleHachage % m.NbEntreesEnService;
}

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

// Step 2 of StockeHachage, shared by both tables: key and move, move squares only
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

int16_t SondeHachage(TSkarvolin& m, int16_t profondeur, int16_t alpha, int16_t beta) {
    const EntreeHachage& e = m.TableHachage[IndexSlot(m)];
    // Another position's slot: no answer, CoupHachage untouched.
    if (e.Cle != m.CleHachage) return PasDeCoupure;
    // Deep enough and the bound decides: a cut.
    if (e.Profondeur >= profondeur) {
        const int16_t v = Coupure(e, alpha, beta);
        if (v != PasDeCoupure) return v;
    }
    // No cut: the slot's move goes to move ordering.
    CopieCoupSlot(e, m.CoupHachage);
    return PasDeCoupure;
}

void StockeHachage(TSkarvolin& m, int16_t profondeur, int16_t score, uint8_t borne, int8_t piece,
                   int8_t arrivee, int8_t promotion) {
    EntreeHachage& e = m.TableHachage[IndexSlot(m)];
    // Count the slots found empty.
    if (e.Cle == CleVide) ++m.NbEntreesRemplies;
    // Always replace.
    EcritSlot(e, m.CleHachage, score, borne, piece, arrivee, promotion);
    e.Profondeur = profondeur;
}

int16_t SondeHachageQ(TSkarvolin& m, int16_t alpha, int16_t beta) {
    const EntreeHachage& e = m.TableHachageQ[IndexSlot(m)];
    // The position's own slot: the bound may decide, whatever the depth.
    if (e.Cle == m.CleHachage) {
        const int16_t v = Coupure(e, alpha, beta);
        if (v != PasDeCoupure) return v;
    }
    // Otherwise, even for another position's slot, its move is taken.
    CopieCoupSlot(e, m.CoupHachageQ);
    return PasDeCoupure;
}

void StockeHachageQ(TSkarvolin& m, int16_t score, uint8_t borne, int8_t piece, int8_t arrivee,
                    int8_t promotion) {
    EcritSlot(m.TableHachageQ[IndexSlot(m)], m.CleHachage, score, borne, piece, arrivee, promotion);
}
