/* Linked into the demo and the tools in sanitizer builds only. At exit a
   program unloads GL's vendor library and Mesa's driver; kept mapped, a leak
   inside them is still named after its library, which the leak suppressions
   go by. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
