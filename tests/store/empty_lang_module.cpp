// A language module that holds no strings.
extern "C" __attribute__((visibility("default"))) int LstLoadString(unsigned, char* buf, int size) {
  if (size > 0) buf[0] = '\0';
  return 0;
}
