#pragma once
// The tests' view of the dialog's private fields.
#include "app/UnitFicheTovin.h"

struct TFicheTovinRecupDevisFields {
    static void ReplaceProxies(TFicheTovinRecupDevis& dialog, NS_Auth::_di_AuthSoap auth,
                               NS_Vorlanex::_di_VorlanexSoap vorlanex) {
        dialog.FAuthSoap = std::move(auth);
        dialog.FVorlanexSoap = std::move(vorlanex);
    }
    static int AuthClientId(const TFicheTovinRecupDevis& dialog) { return dialog.FAuthClientId; }
    static AnsiString Version(const TFicheTovinRecupDevis& dialog) { return dialog.FVersion; }
    static AnsiString ProjectUID(const TFicheTovinRecupDevis& dialog) { return dialog.FProjectUID; }
    static UnicodeString Token(const TFicheTovinRecupDevis& dialog) { return dialog.FToken; }
};
