// The Win32 side of the engine child (CreateProcess on pipes), of the program's
// own path and of the user's end request (Ctrl-C, Ctrl-Break, the console closed).
#include "platform/processus.h"

#include <windows.h>

namespace {

HANDLE VersHandle(TPoignee p) {
    return reinterpret_cast<HANDLE>(p);
}

// Both 0 and -1 count as no handle. The variable is set to -1 after closing, so a second call on
// it does nothing.
void Fermer(TPoignee& p) {
    if (p != -1 && p != 0) CloseHandle(VersHandle(p));
    p = -1;
}

// One argument of a command line, quoted as the C runtime's parser reads it back.
std::string Citer(const std::string& argument) {
    // An empty argument must still be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string cite = "\"";
    size_t barres = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++barres;
            continue;
        }
        // Backslashes are special to the parser only before a quote, so a run is held back until
        // the next character is known. One backslash before a quote becomes three, then the quote;
        // before a letter it stays one.
        cite.append(c == '"' ? barres * 2 + 1 : barres, '\\');
        barres = 0;
        cite += c;
    }
    // The closing quote follows these last backslashes, so they are doubled to keep it from being
    // read as a literal quote.
    cite.append(barres * 2, '\\');
    return cite + "\"";
}

std::string MessageErreur(DWORD code) {
    char texte[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   texte, sizeof texte, nullptr);
    // System messages end with a line break, which is removed here; a code without a text becomes
    // "error" and its number.
    std::string message = texte;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

// Set by the console's handler, waited on by PlateformeAttendreDemandeFin.
HANDLE EvenementFin() {
    // Manual reset: once set, the event stays set, so a request that comes before the wait is not
    // lost.
    static const HANDLE evenement = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return evenement;
}

// The system calls this on a thread of its own. TRUE marks the event as handled, so on Ctrl-C the
// default handler does not end the process.
BOOL WINAPI GestionnaireConsole(DWORD) {
    SetEvent(EvenementFin());
    return TRUE;
}

}  // namespace

TProcessus::~TProcessus() {
    // The child is ended and waited for first, while the process handle is still open.
    Terminer();
    Fermer(entree_);
    Fermer(sortie_);
    if (processus_ != 0) CloseHandle(reinterpret_cast<HANDLE>(processus_));
}

bool TProcessus::Lancer(const std::string& chemin, const std::vector<std::string>& arguments,
                        std::string& erreur) {
    // The child's ends are made inheritable, and handed to this child alone by
    // its handle list: no other child started meanwhile gets them.
    SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE entreeEnfant = nullptr, entreeParent = nullptr;
    HANDLE sortieEnfant = nullptr, sortieParent = nullptr;
    if (!CreatePipe(&entreeEnfant, &entreeParent, &heritable, 0)) {
        erreur = "pipe: " + MessageErreur(GetLastError());
        return false;
    }
    if (!CreatePipe(&sortieParent, &sortieEnfant, &heritable, 0)) {
        erreur = "pipe: " + MessageErreur(GetLastError());
        CloseHandle(entreeEnfant);
        CloseHandle(entreeParent);
        return false;
    }
    // The parent's ends lose the inheritable flag that CreatePipe gave them: a child holding a
    // copy of the write end of its own input would never see that input end.
    SetHandleInformation(entreeParent, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(sortieParent, HANDLE_FLAG_INHERIT, 0);
    // The child's standard error is the parent's, as a copy it may inherit.
    HANDLE erreurEnfant = nullptr;
    const HANDLE erreurParent = GetStdHandle(STD_ERROR_HANDLE);
    if (erreurParent != nullptr && erreurParent != INVALID_HANDLE_VALUE)
        DuplicateHandle(GetCurrentProcess(), erreurParent, GetCurrentProcess(), &erreurEnfant, 0,
                        TRUE, DUPLICATE_SAME_ACCESS);

    // The error handle comes last, so a count of 2 leaves it out when the parent has none to copy.
    HANDLE liste[3] = {entreeEnfant, sortieEnfant, erreurEnfant};
    const DWORD nombre = erreurEnfant != nullptr ? 3 : 2;
    SIZE_T taille = 0;
    // This first call only asks for the size needed. The list built next refers to liste, which
    // must stay alive until the list is deleted.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &taille);
    std::vector<char> memoire(taille);
    auto* attributs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoire.data());
    bool pret = InitializeProcThreadAttributeList(attributs, 1, 0, &taille) &&
                UpdateProcThreadAttribute(attributs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, liste,
                                          nombre * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXA demarrage{};
    demarrage.StartupInfo.cb = sizeof demarrage;
    demarrage.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    demarrage.StartupInfo.hStdInput = entreeEnfant;
    demarrage.StartupInfo.hStdOutput = sortieEnfant;
    demarrage.StartupInfo.hStdError = erreurEnfant;
    demarrage.lpAttributeList = attributs;
    std::string ligne = Citer(chemin);
    for (const std::string& a : arguments) ligne += " " + Citer(a);
    PROCESS_INFORMATION info{};
    // Handles must be inheritable in general (TRUE) for the list to narrow them down, and the
    // extended flag makes the call read lpAttributeList.
    const bool lance = pret && CreateProcessA(chemin.c_str(), ligne.data(), nullptr, nullptr, TRUE,
                                              EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                              &demarrage.StartupInfo, &info);
    // Read before the clean-up calls below, which could replace the error code.
    const DWORD code = GetLastError();
    if (pret) DeleteProcThreadAttributeList(attributs);
    // The parent must drop its copies of the child's ends: while it held the write end of the
    // output, Lire would never see the end after the child's exit.
    CloseHandle(entreeEnfant);
    CloseHandle(sortieEnfant);
    if (erreurEnfant != nullptr) CloseHandle(erreurEnfant);
    if (!lance) {
        erreur = "cannot run " + chemin + ": " + MessageErreur(code);
        CloseHandle(entreeParent);
        CloseHandle(sortieParent);
        return false;
    }
    CloseHandle(info.hThread);
    // The members change only once the new child runs, so a failed launch leaves them as they
    // were.
    if (processus_ != 0) CloseHandle(reinterpret_cast<HANDLE>(processus_));
    Fermer(entree_);
    Fermer(sortie_);
    entree_ = reinterpret_cast<TPoignee>(entreeParent);
    sortie_ = reinterpret_cast<TPoignee>(sortieParent);
    processus_ = reinterpret_cast<std::intptr_t>(info.hProcess);
    recueilli_ = false;
    return true;
}

bool TProcessus::Ecrire(const std::string& octets) {
    size_t fait = 0;
    // A write may take only part of the bytes; the next pass continues after them.
    while (fait < octets.size()) {
        DWORD n = 0;
        if (!WriteFile(VersHandle(entree_), octets.data() + fait,
                       static_cast<DWORD>(octets.size() - fait), &n, nullptr) ||
            n == 0)
            return false;
        fait += n;
    }
    return true;
}

int32_t TProcessus::Lire(char* tampon, int32_t taille) {
    DWORD n = 0;
    if (!ReadFile(VersHandle(sortie_), tampon, static_cast<DWORD>(taille), &n, nullptr)) return 0;
    return static_cast<int32_t>(n);
}

bool TProcessus::EnVie() {
    if (recueilli_) return false;
    // A process handle becomes signalled when the process ends, so a wait of 0 ms only looks at
    // its state. The end is then remembered in recueilli_.
    if (WaitForSingleObject(reinterpret_cast<HANDLE>(processus_), 0) == WAIT_TIMEOUT) return true;
    recueilli_ = true;
    return false;
}

bool TProcessus::AttendreFin(int32_t millisecondes) {
    if (recueilli_) return true;
    if (WaitForSingleObject(reinterpret_cast<HANDLE>(processus_),
                            static_cast<DWORD>(millisecondes)) == WAIT_TIMEOUT)
        return false;
    recueilli_ = true;
    return true;
}

void TProcessus::Terminer() {
    if (recueilli_) return;
    const HANDLE h = reinterpret_cast<HANDLE>(processus_);
    TerminateProcess(h, 1);
    // TerminateProcess only starts the ending and returns; the wait makes sure the child is gone
    // before recueilli_ says so.
    WaitForSingleObject(h, INFINITE);
    recueilli_ = true;
}

std::string PlateformeCheminProgramme() {
    char chemin[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, chemin, sizeof chemin);
    // A path too long for the buffer is cut and answered with the buffer's full size, so that case
    // gives an empty string, not a cut path.
    return n > 0 && n < sizeof chemin ? std::string(chemin, n) : std::string();
}

const char* PlateformeSuffixeProgramme() {
    return ".exe";
}

void PlateformePreparerDemandeFin() {
    // Creates the event before the handler that sets it can be called.
    EvenementFin();
    SetConsoleCtrlHandler(GestionnaireConsole, TRUE);
}

void PlateformeAttendreDemandeFin() {
    WaitForSingleObject(EvenementFin(), INFINITE);
}
