#include "services/StartupRegistration.h"

#include "services/Auth.h"
#include "services/Vorlanex.h"

// One initialiser for both services: initialisers of different files run in no fixed order,
// while the two calls below run in the order written, authentication first. The namespaces they
// use are defined in the headers included above, so they are initialised before this flag.
const bool ServiceTypesRegistered =
    (NS_Auth::RegisterAuthTypes(), NS_Vorlanex::RegisterVorlanexTypes(), true);
