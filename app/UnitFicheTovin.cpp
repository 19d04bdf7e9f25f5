#include "app/UnitFicheTovin.h"

#include "app/AuthToken.h"
#include "settings/ModuleSettings.h"
#include "ui_UnitFicheTovin.h"

TFicheTovinRecupDevis* FicheTovinRecupDevis = nullptr;

namespace {

constexpr int kClientWidth = 297;
constexpr int kClientHeight = 105;

}  // namespace

TFicheTovinRecupDevis::TFicheTovinRecupDevis(TComponent* Owner) : TForm(Owner) {
    Ui::TFicheTovinRecupDevis form;
    form.setupUi(this);
    Label1 = form.Label1;
    Label2 = form.Label2;
    btnDevisRecuperer = form.btnDevisRecuperer;
    btnAnnulerRecuperation = form.btnAnnulerRecuperation;
    SetDialogFrame(kClientWidth, kClientHeight);
    BindActivate(this, &TFicheTovinRecupDevis::FormActivate);
    BindClick(btnDevisRecuperer, this, &TFicheTovinRecupDevis::btnDevisRecupererClick);
    BindClick(btnAnnulerRecuperation, this, &TFicheTovinRecupDevis::btnAnnulerRecuperationClick);

    // A proxy reaches its service only when one of its operations is called.
    FAuthSoap = NS_Auth::GetAuthSoap(false, UnicodeString(), nullptr);
    FVorlanexSoap = NS_Vorlanex::GetVorlanexSoap(false, UnicodeString(), nullptr);
    FAuthClientId = Settings().AuthClientId;
}

// The fields go in the reverse of their declaration: the strings, then the store-management
// proxy, then the authentication proxy, each freeing its remote-invocation object; the form and
// its controls after them.
TFicheTovinRecupDevis::~TFicheTovinRecupDevis() {
    if (FicheTovinRecupDevis == this) FicheTovinRecupDevis = nullptr;
}

void TFicheTovinRecupDevis::SetConfigFile(AnsiString path) {
    FConfigFile = path;
}

AnsiString TFicheTovinRecupDevis::GetConfigFile() {
    return FConfigFile;
}

void TFicheTovinRecupDevis::SetTempFile(AnsiString path) {
    FTempFile = path;
}

AnsiString TFicheTovinRecupDevis::GetTempFile() {
    return FTempFile;
}

UnicodeString TFicheTovinRecupDevis::BuildToken() {
    return ::BuildToken(Settings());
}

void TFicheTovinRecupDevis::FormActivate(TObject* /*Sender*/) {}

void TFicheTovinRecupDevis::btnDevisRecupererClick(TObject* /*Sender*/) {}

void TFicheTovinRecupDevis::btnAnnulerRecuperationClick(TObject* /*Sender*/) {
    Close();
}
