/* Preloaded into the AddressSanitizer test runs by tools/sanitize.sh: plug-in
   modules a host unloads stay mapped until the process ends. LeakSanitizer
   then reads their static data (still referenced memory is no leak) and can
   name their frames; memory nothing refers to is reported as before. */
int dlclose (void* handle)
{
    (void) handle;
    return 0;
}
