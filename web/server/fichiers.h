// The page's own files: read once at start-up, served from memory.
#pragma once

#include <filesystem>
#include <map>
#include <string>

struct TFichier {
    std::string Contenu;
    std::string Type;  // its Content-Type
};

// Every regular file under the root, looked up by its exact request path
// ("/index.html", "/vendor/..."): no request can name anything else (no "..",
// no links). And /levels.js, made here: the levels the page offers
// (NiveauxProposes) as the module's LEVELS.
std::map<std::string, TFichier> ChargerFichiers(const std::filesystem::path& racine);
