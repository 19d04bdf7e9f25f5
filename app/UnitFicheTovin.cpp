#include "app/UnitFicheTovin.h"

#include "app/AuthToken.h"
#include "app/ConfiguratorAddress.h"
#include "app/SessionIdentifier.h"
#include "platform/runtime/CodePage.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StringList.h"
#include "platform/toolkit/Dialogs.h"
#include "platform/toolkit/Shell.h"
#include "settings/ModuleSettings.h"

TFicheTovinRecupDevis* FicheTovinRecupDevis = nullptr;
AnsiString ExpectedVersion;

namespace {

constexpr int kClientWidth = 297;
constexpr int kClientHeight = 105;

int gUnitInitCount = 0;

// Declared after ExpectedVersion, so that it runs after the string exists and before it goes.
struct TUnitLifetime {
    TUnitLifetime() { UnitFicheTovinInitialize(); }
    ~TUnitLifetime() { UnitFicheTovinFinalize(); }
} gUnitLifetime;

// The run relies on both proxies: one that a factory could not make (its interface was never
// registered) is said at once, before any window, rather than met as a call through nothing.
void RequireProxy(bool obtained, const char* service) {
    if (!obtained)
        throw Exception(QStringLiteral("Le module n'a pas pu préparer l'accès au %1 ; signalez-le "
                                       "à l'administrateur.")
                            .arg(QString::fromUtf8(service)));
}

}  // namespace

void UnitFicheTovinInitialize() {
    if (gUnitInitCount-- == 0) ExpectedVersion = AnsiString("1");
}

void UnitFicheTovinFinalize() {
    if (++gUnitInitCount == 0) ExpectedVersion = AnsiString();
}

TFicheTovinRecupDevis::TFicheTovinRecupDevis(TComponent* Owner) : TForm(Owner) {
    ui.setupUi(this);
    SetDialogFrame(kClientWidth, kClientHeight);
    BindActivate(this, &TFicheTovinRecupDevis::FormActivate);
    BindClick(ui.btnDevisRecuperer, this, &TFicheTovinRecupDevis::btnDevisRecupererClick);
    BindClick(ui.btnAnnulerRecuperation, this, &TFicheTovinRecupDevis::btnAnnulerRecuperationClick);

    // A proxy reaches its service only when one of its operations is called.
    FAuthSoap = NS_Auth::GetAuthSoap(false, UnicodeString(), nullptr);
    RequireProxy(FAuthSoap != nullptr, "service d'authentification (Auth)");
    FVorlanexSoap = NS_Vorlanex::GetVorlanexSoap(false, UnicodeString(), nullptr);
    RequireProxy(FVorlanexSoap != nullptr, "service de gestion du magasin (Vorlanex)");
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

bool TFicheTovinRecupDevis::ReadConfig(AnsiString path) {
    bool result = false;
    const UnicodeString fileName = FromAnsi(path);
    if (!FileExists(fileName, true)) {
        ShowMessage(QStringLiteral("Le configurateur Tovin n'est pas configuré."));
        return true;
    }
    // A file that is there but can't be read names no project: the run ends on its reason, as
    // it does without a file, instead of leaving a dialog with nothing to fetch.
    UnicodeString projectUID;
    try {
        const TIniFile ini(fileName);
        FVersion = ToAnsi(ini.ReadString(QStringLiteral("General"), QStringLiteral("Version"),
                                         QStringLiteral("0")));
        projectUID =
            ini.ReadString(QStringLiteral("Devis"), QStringLiteral("ProjectUID"), UnicodeString());
    } catch (const Exception& error) {
        ShowMessage(error.Message());
        return true;
    }
    // Narrowed with a "?" in place of what the code page lacks, the project would be another
    // one, on the address and in the quote request.
    if (!IsAnsiRepresentable(projectUID)) {
        FProjectUID = AnsiString();
        ShowMessage(QStringLiteral("L'identifiant du projet donné dans le fichier « %1 » contient "
                                   "des caractères que le module ne sait pas représenter ; le "
                                   "configurateur n'a pas été ouvert. Prévenez l'administrateur.")
                        .arg(fileName));
        return true;
    }
    FProjectUID = ToAnsi(projectUID);
    if (FProjectUID.isEmpty()) result = true;
    return result;
}

UnicodeString TFicheTovinRecupDevis::BuildToken() {
    return ::BuildToken(Settings());
}

void TFicheTovinRecupDevis::FormActivate(TObject* /*Sender*/) {
    if (ReadConfig(GetConfigFile())) {
        Close();
        return;
    }
    // Exact text only: "1.0", "01" or an empty value are other versions.
    if (FVersion != ExpectedVersion) {
        ShowMessage(QStringLiteral("Veuillez mettre à jour le module Tovin."));
        Close();
        return;
    }
    FToken = BuildToken();
    const ModuleSettings& settings = Settings();
    const AnsiString address =
        ConfiguratorAddress(ToAnsi(settings.ConfiguratorPage), FAuthClientId, ToAnsi(FToken),
                            ToAnsi(settings.ApplicationCode), FProjectUID);
    if (!ShellOpen(FromAnsi(address)))
        ShowMessage(
            QStringLiteral("Le configurateur Tovin n'a pas pu être ouvert dans le navigateur : "
                           "aucun navigateur par défaut n'est défini sur ce poste, ou l'adresse du "
                           "projet a été refusée. Prévenez l'administrateur. Si le devis est déjà "
                           "chiffré, vous pouvez le récupérer ; sinon, annulez."));
}

void TFicheTovinRecupDevis::btnDevisRecupererClick(TObject* /*Sender*/) {
    UnicodeString reply = FAuthSoap->connectAutoWithAuthToken(FToken, int64_t(FAuthClientId));
    // Held in the module code page, like the project UID and the paths.
    const AnsiString sessionID = ToAnsi(SessionIdentifier(reply));
    // Without a session the store would answer with something other than the quote, and that
    // would land in the exchange file as if it were one.
    if (sessionID.isEmpty()) {
        ShowMessage(
            QStringLiteral("Le service d'authentification n'a pas ouvert de session ; "
                           "le devis n'a pas été récupéré. Réessayez dans un moment ; si "
                           "l'erreur revient, signalez-la à votre administrateur."));
        return;
    }
    reply = FVorlanexSoap->documentPrintDocumentByExternalCode(
        FromAnsi(sessionID), FromAnsi(FProjectUID), QStringLiteral("NOATTACH"));
    {
        TStringList list;
        list.Add(reply);
        list.SaveToFile(FromAnsi(GetTempFile()));
    }
    Close();
}

void TFicheTovinRecupDevis::btnAnnulerRecuperationClick(TObject* /*Sender*/) {
    Close();
}
