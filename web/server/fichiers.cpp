/*
 * Builds the map that answers requests by path: the bytes of each file are paired with a type
 * chosen from its extension, and the generated /levels.js goes in last, so it replaces a file of
 * that name on disk.
 */
#include "fichiers.h"

#include <fstream>
#include <sstream>

#include "validation.h"

namespace fs = std::filesystem;

namespace {

std::string TypeDe(const fs::path& p) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".json", "application/json"}};
    // The match is exact, case included: .HTML falls to application/octet-stream.
    const auto t = types.find(p.extension().string());
    return t == types.end() ? "application/octet-stream" : t->second;
}

}  // namespace

std::map<std::string, TFichier> ChargerFichiers(const fs::path& racine) {
    std::map<std::string, TFichier> fichiers;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(racine)) {
        // is_regular_file follows a link to its target, so links need their own test to be left
        // out.
        if (!e.is_regular_file() || e.is_symlink()) continue;
        std::ifstream flux(e.path(), std::ios::binary);
        std::ostringstream contenu;
        contenu << flux.rdbuf();
        // generic_string gives forward slashes on Windows too, as in /vendor/a.js.
        const std::string chemin = "/" + fs::relative(e.path(), racine).generic_string();
        fichiers[chemin] = TFichier{contenu.str(), TypeDe(e.path())};
    }
    // The levels the page offers, a module made from the engine's calibration.
    fichiers["/levels.js"] =
        TFichier{"export const LEVELS = " + NiveauxProposes().dump() + "\n", TypeDe("levels.js")};
    return fichiers;
}
