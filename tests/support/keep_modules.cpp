// Linked into the test programs of the AddressSanitizer build only. libvlc
// unloads its plug-ins when released; LeakSanitizer then cannot name the
// library behind what they keep until the process ends, and so cannot tell
// it from a leak of ours. Here nothing is ever unloaded: this definition
// takes the place of the C library's for every library in the process.
extern "C" int dlclose(void*)
{
    return 0;
}
