// A library with a small block of thread-local storage, loaded at run time by TlsAtPageOffset.
thread_local char velmoTlsBlock[16];

extern "C" __attribute__((visibility("default"))) char* velmo_touch_tls()
{
    velmoTlsBlock[0] = 1;
    return velmoTlsBlock;
}
