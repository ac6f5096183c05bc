// The body of every test main: Qt's GUI classes on the offscreen platform, then the units of the
// tests' level registered (ARegister; nullptr for none), then GoogleTest, then the units
// unregistered again.
#pragma once

int hxRunTests(int argc, char** argv, void (*ARegister)(), void (*AUnregister)());
