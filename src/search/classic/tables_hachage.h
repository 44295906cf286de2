// The classic search's two transposition tables, a run-time object sized when
// it is made, and their probe and store.
#pragma once

#include <cstdint>

#include "position/position.h"

inline constexpr uint64_t TailleTables = 3145728;  // slots of each table in the default mode
inline constexpr uint64_t CleVide = ~uint64_t{0};  // key of an empty table slot
inline constexpr int16_t PasDeCoupure = -32768;

// One transposition-table slot, packed into 16 bytes.
#pragma pack(push, 1)
struct EntreeHachage {
    uint64_t Cle;        // key of the stored position; all ones when empty
    int16_t Profondeur;  // remaining depth of the score (main table only)
    uint8_t Borne;       // BorneExacte, BorneSuperieure or BorneInferieure
    int16_t Score;       // score for the side to move there
    int8_t Piece;        // moving piece of the stored move, -1 for none
    int8_t Arrivee;      // target square of the stored move
    int8_t Promotion;    // promotion type of the stored move, -1 for none
};
#pragma pack(pop)
static_assert(sizeof(EntreeHachage) == 16, "a table slot must stay 16 bytes");

// The main and the quiescence table, the same number of slots each.
struct TTablesHachage {
    EntreeHachage* TableHachage;   // [0..NbEntreesEnService - 1] main table
    EntreeHachage* TableHachageQ;  // [0..NbEntreesEnService - 1] quiescence table
    uint64_t NbEntreesEnService;   // slots of each table
    uint64_t NbEntreesRemplies;    // main-table slots filled since the tables were emptied

    // The slot of a key: its remainder by the number of slots. Keys have their
    // top bit clear, so the plain unsigned remainder is the index. The default
    // size keeps its remainder a division by a constant. The probes and the
    // prefetches both go through here.
    uint64_t Slot(uint64_t cle) const {
        if (NbEntreesEnService == TailleTables) return cle % TailleTables;
        return cle % NbEntreesEnService;
    }
};

// Slots of each table for a size in MiB: two tables of 16-byte slots share it.
constexpr uint64_t EntreesPourMio(uint64_t mio) {
    return mio * 1024 * 1024 / (2 * sizeof(EntreeHachage));
}
static_assert(EntreesPourMio(96) == TailleTables, "96 MiB is the default mode's tables");

// Allocates both tables with nbEntrees zero-filled slots each (not emptied: that
// is ViderTables), in place of the tables t had. False, with t as it was, when
// the memory is not there.
bool AllouerTables(TTablesHachage& t, uint64_t nbEntrees);
void LibererTables(TTablesHachage& t);

// Empties both tables and the fill count.
void ViderTables(TTablesHachage& t);

// Asks for the slots of a key in both tables ahead of their probe.
inline void PrechargerSlots(const TTablesHachage& t, uint64_t cle) {
    const uint64_t i = t.Slot(cle);
    __builtin_prefetch(&t.TableHachage[i]);
    __builtin_prefetch(&t.TableHachageQ[i]);
}
inline void PrechargerSlotQ(const TTablesHachage& t, uint64_t cle) {
    __builtin_prefetch(&t.TableHachageQ[t.Slot(cle)]);
}

struct TChercheur;

int16_t SondeHachage(const TChercheur& ch, int16_t profondeur, int16_t alpha, int16_t beta);
void StockeHachage(const TChercheur& ch, int16_t profondeur, int16_t score, uint8_t borne,
                   int8_t piece, int8_t arrivee, int8_t promotion);
int16_t SondeHachageQ(const TChercheur& ch, int16_t alpha, int16_t beta);
void StockeHachageQ(const TChercheur& ch, int16_t score, uint8_t borne, int8_t piece,
                    int8_t arrivee, int8_t promotion);
