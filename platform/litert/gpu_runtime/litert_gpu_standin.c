// Stand-in for one of LiteRT's GPU runtime libraries. The build makes four
// copies under the real names; the on-device backend only loads them.
__declspec(dllexport) int KestrelLiteRtGpuStandIn(void) {
  return 1;
}
