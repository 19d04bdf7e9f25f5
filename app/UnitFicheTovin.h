#pragma once
// The quote dialog "Configurateur Tovin": the module's only window and its main form, and the
// holder of one run's state.
#include "platform/Forms.h"
#include "platform/Strings.h"
#include "services/Auth.h"
#include "services/Vorlanex.h"

class TFicheTovinRecupDevis : public TForm {
    Q_OBJECT
  public:
    // Controls of the form description, in its order.
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TButton* btnDevisRecuperer = nullptr;
    TButton* btnAnnulerRecuperation = nullptr;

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
    friend struct TFicheTovinRecupDevisInspector;

  public:
    explicit TFicheTovinRecupDevis(TComponent* Owner);
    ~TFicheTovinRecupDevis() override;

    void SetConfigFile(AnsiString path);
    AnsiString GetConfigFile();
    void SetTempFile(AnsiString path);
    AnsiString GetTempFile();

    // A new authentication token, made now; reads and changes none of the fields.
    UnicodeString BuildToken();
};

// The dialog, once the application has created it.
extern TFicheTovinRecupDevis* FicheTovinRecupDevis;
