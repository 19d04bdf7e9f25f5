#pragma once
// The quote dialog "Configurateur Tovin": the module's only window and its main form, and the
// holder of one run's state.
#include "platform/runtime/Strings.h"
#include "platform/toolkit/Forms.h"
#include "services/Auth.h"
#include "services/Vorlanex.h"
#include "ui_UnitFicheTovin.h"

class TFicheTovinRecupDevis : public TForm {
    Q_OBJECT
  public:
    // The controls that the form description makes: Label1, Label2, btnDevisRecuperer and
    // btnAnnulerRecuperation, in its order.
    Ui::TFicheTovinRecupDevis ui;

    // Handlers bound by the form description.
    void btnDevisRecupererClick(TObject* Sender);
    void btnAnnulerRecuperationClick(TObject* Sender);
    void FormActivate(TObject* Sender);

  private:
    NS_Auth::_di_AuthSoap FAuthSoap;
    NS_Vorlanex::_di_VorlanexSoap FVorlanexSoap;
    int FAuthClientId = 0;
    AnsiString FVersion;
    AnsiString FProjectUID;
    AnsiString FTempFile;
    AnsiString FConfigFile;
    UnicodeString FToken;

    // Lets the tests look at the run's state.
    friend struct TFicheTovinRecupDevisFields;

  public:
    explicit TFicheTovinRecupDevis(TComponent* Owner);
    ~TFicheTovinRecupDevis() override;

    void SetConfigFile(AnsiString path);
    AnsiString GetConfigFile();
    void SetTempFile(AnsiString path);
    AnsiString GetTempFile();

    // Reads the configuration file at path into FVersion and FProjectUID. True when the
    // configuration is unusable: no file, a file that can't be read, or a project that the
    // module code page can't carry (each announced), or no project (silent). The version is not
    // judged here.
    bool ReadConfig(AnsiString path);

    // A new authentication token, made now; reads and changes none of the fields.
    UnicodeString BuildToken();
};

// The dialog, once the application has created it.
extern TFicheTovinRecupDevis* FicheTovinRecupDevis;

// The one configuration version that the module accepts: "1" from the unit's initialisation
// until its finalisation.
extern AnsiString ExpectedVersion;

// The unit's initialisation and finalisation, run before the entry and after it; nested calls
// share one counter, and only the outermost pair sets and releases ExpectedVersion.
void UnitFicheTovinInitialize();
void UnitFicheTovinFinalize();
