#include "search/modern/chercheur.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "movegen/generation.h"
#include "platform/plateforme.h"
#include "search/modern/etat_chercheur.h"
#include "search/modern/fil.h"
#include "search/modern/iterations.h"
#include "search/modern/recherche.h"

using namespace moderne;

namespace {

// ---- The threads ------------------------------------------------------------

// A continuation history of fresh zero pages in place of the old one; false,
// with the old one kept, when the memory is not there.
bool NouvelleContinuation(TFilModerne& c) {
    void* bloc = PlateformeAllouer(sizeof(TContinuation), false);
    if (bloc == nullptr) return false;
    if (c.Continuation != nullptr) PlateformeLiberer(c.Continuation, sizeof(TContinuation));
    c.Continuation = static_cast<int16_t(*)[64][12][64]>(bloc);
    return true;
}

// Null when the memory is not there.
TFilModerne* CreerFil(TChercheurModerne& s, int32_t numero) {
    auto* c = new (std::nothrow) TFilModerne();
    if (c == nullptr) return nullptr;
    if (!NouvelleContinuation(*c)) {
        delete c;
        return nullptr;
    }
    c->Reductions = s.Reductions;
    c->ParametresChercheur = &s.Parametres;
    c->Table = &s.Table;
    c->ReseauEnUsage = &s.ReseauEnUsage;
    c->Nnue.Chemin = MeilleurCheminNnue();
    c->Numero = numero;
    c->Partage = &s.Partage;
    c->Horloge = PlateformeTicks;
    return c;
}

void ViderFil(TFilModerne& c) {
    std::memset(c.Historique, 0, sizeof(c.Historique));
    if (!NouvelleContinuation(c)) std::memset(c.Continuation, 0, sizeof(TContinuation));
    std::memset(c.ContreCoups, 0, sizeof(c.ContreCoups));
    std::memset(c.Pile, 0, sizeof(c.Pile));
}

// A helper's life, from the search number it was made at. Its state and
// position are made first, here: their megabytes are written for the first
// time by the thread that uses them, every helper at once, while the session
// goes on (made on the session's thread, 63 of them held "setoption" and the
// "go" and "stop" after it for half a second). A search that starts meanwhile
// has the helper join it once ready. Then it waits for a search, copies the
// root, searches until the main thread stops it, counts itself out, and waits again.
void BoucleAide(TChercheurModerne& s, int32_t k, uint64_t vue) {
    TAideModerne& a = s.Aides[k];
    TFilModerne* fil = CreerFil(s, k + 1);
    TPosition* position = fil != nullptr ? CreerPosition(false) : nullptr;
    if (position == nullptr) {
        delete fil;
        fil = nullptr;
    }
    std::unique_lock<std::mutex> verrou(s.Verrou);
    a.Fil = fil;
    a.Position = position;
    s.FilsAides[k].store(fil, std::memory_order_release);
    ++s.AidesFaits;
    s.FinAides.notify_all();
    for (;;) {
        s.Reveil.wait(verrou, [&] { return s.Fermeture || s.Generation != vue; });
        if (s.Fermeture) return;
        vue = s.Generation;
        if (fil == nullptr) {
            if (--s.AidesActifs == 0) s.FinAides.notify_all();
            continue;
        }
        const TDemande& demande = s.DemandeAides;
        const int32_t profondeurMax = s.ProfondeurMaxAides;
        verrou.unlock();
        CopierPosition(*a.Position, *s.RacineAides);
        PreparerFil(*a.Fil, *a.Position, CanalMuet, demande);
        Approfondir(*a.Fil, profondeurMax);
        a.Fil->NoeudsPublies.store(a.Fil->Noeuds, std::memory_order_relaxed);
        verrou.lock();
        if (--s.AidesActifs == 0) s.FinAides.notify_all();
    }
}

// Every helper back waiting (they stop by themselves once told to).
void AttendreAides(TChercheurModerne& s) {
    if (s.NbAides == 0) return;
    std::unique_lock<std::mutex> verrou(s.Verrou);
    s.FinAides.wait(verrou, [&] { return s.AidesActifs == 0; });
}

// The helpers, all waiting, started on the root; nothing published yet.
void LancerAides(TChercheurModerne& s, const TPosition& pos, const TDemande& demande,
                 int32_t profondeurMax) {
    if (s.NbAides == 0) return;
    CopierPosition(*s.RacineAides, pos);
    s.Partage.ArretAides.store(false, std::memory_order_relaxed);
    for (int32_t k = 0; k < s.NbAides; ++k) {
        TFilModerne* a = s.FilsAides[k].load(std::memory_order_acquire);
        if (a == nullptr) continue;  // not made yet: it starts with nothing published
        a->NoeudsPublies.store(0, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> verrou(a->VerrouPublie);
        a->ProfondeurPubliee = 0;
        a->LongueurPubliee = 0;
    }
    {
        const std::lock_guard<std::mutex> verrou(s.Verrou);
        s.DemandeAides = demande;
        s.ProfondeurMaxAides = profondeurMax;
        s.AidesActifs = s.NbAides;
        ++s.Generation;
    }
    s.Reveil.notify_all();
}

void FermerAides(TChercheurModerne& s) {
    AttendreAides(s);
    {
        const std::lock_guard<std::mutex> verrou(s.Verrou);
        s.Fermeture = true;
    }
    s.Reveil.notify_all();
    for (int32_t k = 0; k < s.NbAides; ++k) {
        s.Aides[k].Thread.join();
        delete s.Aides[k].Fil;
        if (s.Aides[k].Position != nullptr) DetruirePosition(s.Aides[k].Position);
    }
    delete[] s.Aides;
    delete[] s.FilsAides;
    s.Aides = nullptr;
    s.FilsAides = nullptr;
    s.NbAides = 0;
    s.AidesFaits = 0;
    s.Principal->Aides = nullptr;
    s.Principal->NbAides = 0;
    s.Fermeture = false;
}

// The table emptied by as many threads as search, every page written: a search
// of several threads then finds it in memory. No more threads than the machine
// has cores: more only fight over the pages.
void EffacerTable(TChercheurModerne& s) {
    const auto coeurs = static_cast<int32_t>(std::max(std::thread::hardware_concurrency(), 1u));
    const int32_t aides = std::min(s.NbAides, coeurs - 1);
    const size_t n = static_cast<size_t>(aides) + 1;
    std::vector<std::thread> fils;
    for (int32_t k = 0; k < aides; ++k) {
        const size_t tranche = static_cast<size_t>(k) + 1;
        fils.emplace_back([&s, tranche, n] { s.Table.ViderTranche(tranche, n); });
    }
    s.Table.ViderTranche(0, n);
    for (std::thread& f : fils) f.join();
    s.Table.RemettreAge();
}

// The late-move reductions, once for every thread.
void CalculerReductions(TChercheurModerne& s) {
    const TParametres& p = s.Parametres;
    for (int32_t d = 0; d < 64; ++d) {
        for (int32_t n = 0; n < 64; ++n) {
            const double r = d == 0 || n == 0 ? 0.0
                                              : p.ReductionBase +
                                                    std::log(d) * std::log(n) / p.ReductionDiviseur;
            s.Reductions[d][n] = static_cast<int8_t>(std::min(r, ReductionMax));
        }
    }
}

}  // namespace

TChercheurModerne* CreerChercheurModerne(int32_t mo) {
    auto* c = new TChercheurModerne();
    c->Reseau.reset(new TReseauNnue);
    if (!LireNnue(OctetsNnueEmbarque(), TailleNnueEmbarque(), *c->Reseau).empty()) {
        delete c;
        throw std::logic_error("the embedded network does not read");
    }
    CalculerReductions(*c);
    if (!c->Table.Redimensionner(mo)) {
        delete c;
        throw std::bad_alloc();
    }
    c->Principal = CreerFil(*c, 0);
    c->RacineAides = c->Principal != nullptr ? CreerPosition() : nullptr;
    if (c->RacineAides == nullptr) {
        DetruireChercheurModerne(c);
        throw std::bad_alloc();
    }
    return c;
}

void DetruireChercheurModerne(TChercheurModerne* c) {
    if (c == nullptr) return;
    if (c->Principal != nullptr) FermerAides(*c);
    delete c->Principal;
    if (c->RacineAides != nullptr) DetruirePosition(c->RacineAides);
    delete c;
}

void FixerFilsModerne(TChercheurModerne& c, int32_t fils) {
    const int32_t aides = std::clamp(fils, 1, FilsMaxModerne) - 1;
    if (aides == c.NbAides) return;
    FermerAides(c);
    c.Aides = new TAideModerne[static_cast<size_t>(aides)]();
    c.FilsAides = new std::atomic<TFilModerne*>[static_cast<size_t>(aides)]();
    for (int32_t k = 0; k < aides; ++k) {
        c.Aides[k].Thread = std::thread(BoucleAide, std::ref(c), k, c.Generation);
        c.NbAides = k + 1;
    }
    c.Principal->Aides = c.FilsAides;
    c.Principal->NbAides = c.NbAides;
    if (c.NbAides > 0) EffacerTable(c);
}

void AttendreAidesFaits(TChercheurModerne& c) {
    std::unique_lock<std::mutex> verrou(c.Verrou);
    c.FinAides.wait(verrou, [&] { return c.AidesFaits == c.NbAides; });
}

int32_t FilsModerne(const TChercheurModerne& c) {
    return c.NbAides + 1;
}

bool RedimensionnerChercheurModerne(TChercheurModerne& c, int32_t mo) {
    AttendreAides(c);
    if (!c.Table.Redimensionner(mo)) return false;
    if (c.NbAides > 0) EffacerTable(c);
    return true;
}

void ViderChercheurModerne(TChercheurModerne& c) {
    AttendreAides(c);
    if (c.NbAides > 0) {
        EffacerTable(c);
    } else {
        c.Table.Vider();
    }
    ViderFil(*c.Principal);
    // A helper still being made starts empty.
    for (int32_t k = 0; k < c.NbAides; ++k) {
        TFilModerne* a = c.FilsAides[k].load(std::memory_order_acquire);
        if (a != nullptr) ViderFil(*a);
    }
}

void FixerNnueModerne(TChercheurModerne& c, bool oui) {
    const TReseauNnue* r = oui ? c.Reseau.get() : nullptr;
    if (r == c.ReseauEnUsage) return;
    ViderChercheurModerne(c);  // no evaluation of the other kind left in the table
    c.ReseauEnUsage = r;
}

std::string_view ChargerNnueModerne(TChercheurModerne& c, std::string_view chemin) {
    std::unique_ptr<TReseauNnue> r(new TReseauNnue);
    std::string_view erreur;
    if (chemin == NnueEmbarque) {
        erreur = LireNnue(OctetsNnueEmbarque(), TailleNnueEmbarque(), *r);
    } else {
        char nom[4096];
        if (chemin.size() >= sizeof(nom)) return "the path is too long";
        std::memcpy(nom, chemin.data(), chemin.size());
        nom[chemin.size()] = 0;
        erreur = ChargerFichierNnue(nom, *r);
    }
    if (!erreur.empty()) return erreur;
    AttendreAides(c);
    const bool actif = c.ReseauEnUsage != nullptr;
    if (actif) ViderChercheurModerne(c);
    c.Reseau = std::move(r);
    if (actif) c.ReseauEnUsage = c.Reseau.get();
    return {};
}

bool NnueModerne(const TChercheurModerne& c) {
    return c.ReseauEnUsage != nullptr;
}

const TParametres& ParametresModerne(const TChercheurModerne& c) {
    return c.Parametres;
}

#ifdef SKARVOLIN_REGLAGE
void FixerParametreModerne(TChercheurModerne& c, int32_t k, int64_t n) {
    AttendreAides(c);
    FixerParametre(c.Parametres, k, n);
    CalculerReductions(c);
}
#endif

int32_t ScoreModerne(const TChercheurModerne& c) {
    return c.ScoreDernier;
}

TResultatRecherche RechercherModerne(TChercheurModerne& s, TPosition& pos, const TCanal& canal,
                                     const TDemande& demandee) {
    const TDemande demande = DemandePlafonnee(demandee);
    TResultatRecherche resultat{};
    if (pos.Ply < 1 || pos.Ply >= PlyMaximum) return resultat;
    GenererCoups(pos);
    if (pos.ListeCoups[pos.Ply].NbCoups == 0) return resultat;

    // Step 1. The helpers of the last search back waiting; the main thread's
    // state, the table's new age, the helpers started on their copies of the root.
    AttendreAides(s);
    TFilModerne& c = *s.Principal;
    PreparerFil(c, pos, canal, demande);
    s.Table.NouvelleRecherche();
    const int32_t profondeurMax = demande.Go.Profondeur > 0
                                      ? std::min(demande.Go.Profondeur, ProfondeurMaxModerne)
                                      : ProfondeurMaxModerne;
    LancerAides(s, pos, demande, profondeurMax);

    // Step 2. The main thread's iterative deepening; then the helpers are told
    // to stop. The answer does not wait for them: the next call on the search
    // does (when there are more threads than free cores, the last of them may
    // take a while to get one and see the stop).
    Approfondir(c, profondeurMax);
    s.Partage.ArretAides.store(true, std::memory_order_relaxed);

    // Step 3. The line played: the main thread's, unless a helper has finished
    // a deeper iteration (the deepest wins, the main thread on a tie). MultiPV
    // keeps the main thread's, whose first line it is. A helper's line is
    // reported before it is played: the last report repeats it.
    bool ligneAide = false;
    for (int32_t k = 0; k < s.NbAides && c.NbLignes == 1; ++k) {
        TFilModerne* fil = s.FilsAides[k].load(std::memory_order_acquire);
        if (fil == nullptr) continue;
        TFilModerne& a = *fil;
        const std::lock_guard<std::mutex> verrou(a.VerrouPublie);
        if (a.LongueurPubliee > 0 && a.ProfondeurPubliee > c.ProfondeurRetenue) {
            std::memcpy(c.PvRetenue, a.PvPubliee,
                        static_cast<size_t>(a.LongueurPubliee) * sizeof(TCoupCode));
            c.LongueurPvRetenue = a.LongueurPubliee;
            c.ProfondeurRetenue = c.ProfondeurLigne = a.ProfondeurPubliee;
            c.BorneRetenue = BorneExacte;
            c.ScoreRetenu = a.ScorePublie;
            ligneAide = true;
        }
    }
    if (ligneAide) {
        c.ProfondeurRacine = c.ProfondeurLigne;
        RapporterIteration(c, c.ScoreRetenu, BorneExacte, 0, c.PvRetenue, c.LongueurPvRetenue);
    }
    // The nodes counted after that report: the helpers, not stopped yet, still
    // publish, and the last report must not say fewer nodes than one before it.
    const uint64_t noeuds = c.Noeuds + NoeudsDesAides(c);

    // Step 4. The move: the kept line's first, or the first legal move.
    GenererCoups(pos);
    if (c.LongueurPvRetenue == 0) {
        const TListeCoups& liste = pos.ListeCoups[pos.Ply];
        const TEntreeCoup& e = liste.Coups[1];
        c.PvRetenue[0] = CodeDe(pos, e);
        c.LongueurPvRetenue = 1;
    }
    LigneDe(pos, c.PvRetenue, c.LongueurPvRetenue, resultat.LigneRetenue);
    if (resultat.LigneRetenue.Longueur == 0) {
        const TEntreeCoup& e = pos.ListeCoups[pos.Ply].Coups[1];
        resultat.LigneRetenue.CoupsLigne[0] =
            TCoupLigne{e.Piece, e.Arrivee, e.Promotion, pos.Pieces[e.Piece].Emplacement};
        resultat.LigneRetenue.Longueur = 1;
    }
    resultat.Trouve = true;
    resultat.Coup = resultat.LigneRetenue.CoupsLigne[0];
    resultat.LigneInterrompue.Longueur = 0;
    resultat.Bilan = TBilanRecherche{noeuds, std::max(c.ProfondeurRetenue, 1)};
    resultat.Score = c.ScoreRetenu;
    resultat.ProfondeurLigne = std::max(c.ProfondeurLigne, 1);
    resultat.BorneLigne = c.BorneRetenue;
    resultat.SelectiveLigne = c.ProfondeurSelective;
    s.ScoreDernier = c.ScoreRetenu;
    return resultat;
}
