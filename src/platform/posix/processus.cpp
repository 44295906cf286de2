#include "platform/processus.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// Writing to the pipe of a child that has ended must give EPIPE, not a signal
// that ends the parent: set once for the whole process.
void IgnorerSigpipe() {
    static std::once_flag fait;
    std::call_once(fait, [] { signal(SIGPIPE, SIG_IGN); });
}

void Fermer(TPoignee& p) {
    if (p >= 0) close(static_cast<int>(p));
    p = -1;
}

}  // namespace

TProcessus::~TProcessus() {
    Terminer();
    Fermer(entree_);
    Fermer(sortie_);
}

bool TProcessus::Lancer(const std::string& chemin, const std::vector<std::string>& arguments,
                        std::string& erreur) {
    IgnorerSigpipe();
    if (access(chemin.c_str(), X_OK) != 0) {
        erreur = "cannot run " + chemin + ": " + std::strerror(errno);
        return false;
    }
    // O_CLOEXEC: no other child ever inherits these ends; posix_spawn's dup2 gives
    // this child its own copies on 0 and 1 without the flag.
    int versEnfant[2], depuisEnfant[2];
    if (pipe2(versEnfant, O_CLOEXEC) != 0) {
        erreur = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(depuisEnfant, O_CLOEXEC) != 0) {
        erreur = std::string("pipe: ") + std::strerror(errno);
        close(versEnfant[0]);
        close(versEnfant[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, versEnfant[0], 0);
    posix_spawn_file_actions_adddup2(&actions, depuisEnfant[1], 1);
    // Nothing else of the parent's reaches the child: no connection or listening
    // socket of a server, no descriptor the parent itself inherited, stays open
    // for as long as an engine runs.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The child starts with the default SIGPIPE action and no blocked signal,
    // whatever the parent set for itself (PlateformePreparerDemandeFin).
    posix_spawnattr_t attributs;
    posix_spawnattr_init(&attributs);
    sigset_t defaut, aucun;
    sigemptyset(&defaut);
    sigaddset(&defaut, SIGPIPE);
    sigemptyset(&aucun);
    posix_spawnattr_setsigdefault(&attributs, &defaut);
    posix_spawnattr_setsigmask(&attributs, &aucun);
    posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(chemin.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, chemin.c_str(), &actions, &attributs, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributs);
    close(versEnfant[0]);
    close(depuisEnfant[1]);
    if (r != 0) {
        erreur = "cannot run " + chemin + ": " + std::strerror(r);
        close(versEnfant[1]);
        close(depuisEnfant[0]);
        return false;
    }
    entree_ = versEnfant[1];
    sortie_ = depuisEnfant[0];
    processus_ = pid;
    recueilli_ = false;
    return true;
}

bool TProcessus::Ecrire(const std::string& octets) {
    size_t fait = 0;
    while (fait < octets.size()) {
        const ssize_t n =
            write(static_cast<int>(entree_), octets.data() + fait, octets.size() - fait);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        fait += static_cast<size_t>(n);
    }
    return true;
}

int32_t TProcessus::Lire(char* tampon, int32_t taille) {
    for (;;) {
        const ssize_t n = read(static_cast<int>(sortie_), tampon, static_cast<size_t>(taille));
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<int32_t>(n) : 0;
    }
}

bool TProcessus::EnVie() {
    if (recueilli_) return false;
    int etat = 0;
    if (waitpid(static_cast<pid_t>(processus_), &etat, WNOHANG) == 0) return true;
    recueilli_ = true;
    return false;
}

bool TProcessus::AttendreFin(int32_t millisecondes) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(millisecondes);
    while (EnVie()) {
        if (std::chrono::steady_clock::now() >= limite) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void TProcessus::Terminer() {
    if (recueilli_) return;
    kill(static_cast<pid_t>(processus_), SIGKILL);
    int etat = 0;
    while (waitpid(static_cast<pid_t>(processus_), &etat, 0) < 0 && errno == EINTR) {
    }
    recueilli_ = true;
}

namespace {

// The signals that ask the server to end.
sigset_t SignauxDeFin() {
    sigset_t fin;
    sigemptyset(&fin);
    sigaddset(&fin, SIGINT);
    sigaddset(&fin, SIGTERM);
    sigaddset(&fin, SIGHUP);
    return fin;
}

}  // namespace

void PlateformePreparerDemandeFin() {
    // Blocked in every thread (they inherit the mask), taken by sigwait alone.
    const sigset_t fin = SignauxDeFin();
    pthread_sigmask(SIG_BLOCK, &fin, nullptr);
}

void PlateformeAttendreDemandeFin() {
    const sigset_t fin = SignauxDeFin();
    int signal = 0;
    sigwait(&fin, &signal);
}

std::string PlateformeCheminProgramme() {
    char chemin[4096];
    const ssize_t n = readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    return n > 0 ? std::string(chemin, static_cast<size_t>(n)) : std::string();
}

const char* PlateformeSuffixeProgramme() {
    return "";
}
