#pragma once
// Both services are registered once, before main, by one object in StartupRegistration.cpp.
//
// The services are a static library, and a linker takes an object file out of a static library
// only when the program needs one of its symbols. Nothing calls the start-up object by name, so
// on its own it would be left out without a word, and every proxy would then find its
// interface unregistered. Each service unit therefore holds a reference to this flag, which
// brings the start-up object into every program that uses either service.
extern const bool ServiceTypesRegistered;
