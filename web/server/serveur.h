// The HTTP side of skarvolin-web: the routes of the page and its API, over the
// games of a registry.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "fichiers.h"
#include "validation.h"

class TServeurWeb {
public:
    TServeurWeb(TOptions options, std::map<std::string, TFichier> fichiers);
    ~TServeurWeb();
    TServeurWeb(const TServeurWeb&) = delete;
    TServeurWeb& operator=(const TServeurWeb&) = delete;

    // Binds the listening socket; false with the reason (a port in use...).
    bool Ecouter(std::string& erreur);
    // The port listened on (the one picked when the options said 0).
    int Port() const;
    // Serves until Arreter, then ends every game and its engine.
    void Servir();
    // From any thread, at any time (even before Servir).
    void Arreter();

private:
    class TEtat;
    std::unique_ptr<TEtat> etat_;
};
