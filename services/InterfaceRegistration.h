#pragma once
// What both services register for their interface alike: the namespace and UTF-8, a SOAP
// action made of the namespace and the operation's name, document/literal SOAP 1.2 messages.
#include "platform/runtime/Strings.h"
#include "platform/soap/TypeInfo.h"

void RegisterSoap12Interface(const TIntfTypeInfo* info, const UnicodeString& namespaceURI);

// The attribute text that gives one parameter a namespace of its own.
UnicodeString NamespaceAttribute(const UnicodeString& namespaceURI);
