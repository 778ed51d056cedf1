#include "box/engine.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "box/snmp_reads.h"
#include "box/tls_pins.h"
#include "platform/env.h"
#include "platform/kobjects.h"
#include "platform/lasterror.h"
#include "platform/memblock.h"
#include "platform/trace.h"

namespace lst::box {
namespace {

constexpr size_t kReplyBlockSize = 0x180000;
constexpr size_t kDownloadDefaultSize = 1 << 20;
constexpr size_t kReadChunk = 65536;
constexpr int kDefaultPort = 8080;
constexpr int kReleaseTimeoutMs = 12500000;
constexpr int kSecurityTimeoutMs = 60000;
constexpr int kServiceTimeoutMs = 250000;
constexpr int kFileTimeoutMs = 75000;
constexpr int kProxyTimeoutMs = 5000;

// What the session handle stands for: its time-outs.
struct Inet {
  std::atomic<int> connectMs{kProxyTimeoutMs};
  std::atomic<int> receiveMs{kProxyTimeoutMs};
};
// What the connection handle stands for: the host and port it was made for.
struct Conn {
  std::string host;
  int port = 0;
};

std::mutex g_handlesMu;
std::set<const void*> g_handles;

template <typename T>
T* Live(uint64_t handle) {
  std::lock_guard<std::mutex> lock(g_handlesMu);
  auto* p = reinterpret_cast<T*>(static_cast<uintptr_t>(handle));
  return p && g_handles.count(p) ? p : nullptr;
}

template <typename T>
uint64_t Keep(T* p) {
  std::lock_guard<std::mutex> lock(g_handlesMu);
  g_handles.insert(p);
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

template <typename T>
void Drop(uint64_t& handle) {
  T* p = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_handlesMu);
    auto* q = reinterpret_cast<T*>(static_cast<uintptr_t>(handle));
    if (q && g_handles.erase(q)) p = q;
  }
  delete p;
  handle = 0;
}

void GlobalCurlInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string HostPart(const std::string& host) {
  size_t pct = host.find('%');
  return pct == std::string::npos ? host : host.substr(0, pct);
}

bool IsIpLiteral(const std::string& host) {
  unsigned char buf[sizeof(in6_addr)];
  std::string h = HostPart(host);
  return inet_pton(AF_INET, h.c_str(), buf) == 1 || inet_pton(AF_INET6, h.c_str(), buf) == 1;
}

// The host as a URL writes it: IPv6 in brackets, its zone's "%" encoded.
std::string UrlHost(const std::string& host) {
  if (host.find(':') == std::string::npos) return host;
  std::string out = "[";
  for (char c : host) out += c == '%' ? std::string("%25") : std::string(1, c);
  return out + "]";
}

// A TCP connect to the host and port: does the device still answer at all?
bool Reachable(const std::string& host, int port, int timeoutMs) {
  addrinfo hints{}, *res = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0) return false;
  bool ok = false;
  int fd = socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd >= 0) {
    int r = connect(fd, res->ai_addr, res->ai_addrlen);
    if (r == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      ok = poll(&p, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
           err == 0;
    }
    close(fd);
  }
  freeaddrinfo(res);
  return ok;
}

DWORD FromCurl(CURLcode rc) {
  switch (rc) {
    case CURLE_OK:
      return 0;
    case CURLE_COULDNT_CONNECT:
      return kInetCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return kInetTimeout;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return kInetReset;
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return kInetSecFailure;
    case CURLE_OUT_OF_MEMORY:
      return kNotEnoughMemory;
    default:
      return kInetFailure;
  }
}

// Sleeps, but wakes when the flag is set.
void PauseUnless(const std::atomic<bool>& stop, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
}

// One GET of a URL, sent up to Timings::tries times while the connection is
// reset.  The body goes to the sink; a sink that answers false ends the read.
class Request {
 public:
  Request(const BoxSession* s, const std::string& path, int timeoutMs)
      : host_(s->Host), port_(s->Port), tls_(s->Tls != 0), timeoutMs_(timeoutMs) {
    url_ = std::string(tls_ ? "https://" : "http://") + UrlHost(host_) + ":" +
           std::to_string(port_) + path;
  }

  std::function<void()> restart;                    // before each try
  std::function<bool(const char*, size_t)> sink;    // the body
  std::function<bool()> stopRead;                   // polled while sending
  std::atomic<bool> abort{false};

  long status = 0;
  curl_off_t contentLength = -1;
  bool partial = false;

  // 0, or the Windows code of the last try.
  DWORD SendWithRetry() {
    DWORD code = kInetFailure;
    int tries = std::max(1, EngineTimings().tries);
    for (int i = 1; i <= tries; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      code = SendOnce();
      double secs =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      TraceF("Time taken by HttpSendRequest & GetLastError = %f", secs);
      if (code != kInetReset || abort) break;
      PauseUnless(abort, EngineTimings().retryPauseMs);
      if (abort) break;
    }
    if (abort && code != kCancelled) code = kInetFailure;
    return code;
  }

  bool stoppedByCaller = false;

 private:
  static size_t OnBody(char* data, size_t size, size_t n, void* self) {
    auto* r = static_cast<Request*>(self);
    size_t bytes = size * n;
    if (r->contentLength < 0) {
      curl_off_t cl = -1;
      curl_easy_getinfo(r->curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl);
      r->contentLength = cl;
    }
    if (r->sink && !r->sink(data, bytes)) {
      r->stoppedByCaller = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
  }

  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* r = static_cast<Request*>(self);
    if (r->abort) return 1;
    if (r->stopRead && r->stopRead()) {
      r->stoppedByCaller = true;
      return 1;
    }
    return 0;
  }

  DWORD SendOnce() {
    if (restart) restart();
    contentLength = -1;
    status = 0;
    stoppedByCaller = false;
    if (!IsIpLiteral(host_)) return kInetFailure;  // no name lookups
    CURL* c = curl_easy_init();
    if (!c) return kInetFailure;
    curl_ = c;
    std::string kept;
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "lstbox");
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(kReadChunk));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs_));
    // Every wait for data is bounded by the time-out, as a receive time-out is.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, (timeoutMs_ + 999L) / 1000L));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Request::OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Request::OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    if (tls_) {
      // Self-signed devices: no chain, date or name check; the key is pinned.
      curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
      kept = KeptTlsKey(host_, port_);
      if (!kept.empty())
        curl_easy_setopt(c, CURLOPT_PINNEDPUBLICKEY, kept.c_str());
      else
        curl_easy_setopt(c, CURLOPT_CERTINFO, 1L);
    }
    CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (contentLength < 0) curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &contentLength);
    if (rc == CURLE_PARTIAL_FILE) {
      partial = true;
      rc = CURLE_OK;
    }
    if (rc == CURLE_OK && tls_ && kept.empty()) {
      curl_certinfo* info = nullptr;
      std::string key;
      if (curl_easy_getinfo(c, CURLINFO_CERTINFO, &info) == CURLE_OK && info &&
          info->num_of_certs > 0)
        key = PinOfCertInfo(info->certinfo[0]);
      if (key.empty() || !KeepTlsKey(host_, port_, key)) rc = CURLE_SSL_CERTPROBLEM;
    }
    curl_ = nullptr;
    curl_easy_cleanup(c);
    if (stoppedByCaller && rc != CURLE_OK) return kCancelled;
    return FromCurl(rc);
  }

  std::string host_;
  int port_;
  bool tls_;
  long timeoutMs_;
  std::string url_;
  CURL* curl_ = nullptr;
};

int ServiceTimeoutMs(const std::string& path, int timeoutSeconds) {
  if (timeoutSeconds > 0) return timeoutSeconds * 1000;
  if (path.find("/StowlyBox/boxnwReleaseAddressBook") != std::string::npos)
    return kReleaseTimeoutMs;
  if (path.find("/StowlyBox/boxnwGetSecuritySetting") != std::string::npos)
    return kSecurityTimeoutMs;
  return kServiceTimeoutMs;
}

// A port read over SNMP: 1 to 65535, else unread.
int ReadPort(const char* host, const char* oid, const SnmpSettings* snmp) {
  auto text = SnmpGetString(host, oid, snmp);
  if (!text) return 0;
  char* end = nullptr;
  long v = std::strtol(text->c_str(), &end, 10);
  if (end == text->c_str() || v < 1 || v > 65535) return 0;
  return static_cast<int>(v);
}

}  // namespace

Timings& EngineTimings() {
  static Timings t;
  return t;
}

DWORD Fail(DWORD code) {
  SetLastError(code);
  return code;
}

DWORD OpenSession(BoxSession* s, SnmpSettings* snmp) {
  GlobalCurlInit();
  // No proxy is ever used, so the proxy settings come down to their time-outs.
  auto* inet = new Inet;
  s->InetSession = Keep(inet);
  s->Tls = 0;
  int http = ReadPort(s->Host, kOidHttpPort, snmp);
  if (!http) {
    s->HttpPort = s->Port = kDefaultPort;
  } else {
    s->HttpPort = s->Port = http;
    auto sw = SnmpGetString(s->Host, kOidTlsSwitch, snmp);
    if (sw && ReplyNumber(sw->c_str()) == 1) {
      int tlsPort = ReadPort(s->Host, kOidTlsPort, snmp);
      if (tlsPort) {
        s->TlsPort = s->Port = tlsPort;
        s->Tls = 1;
      }
    }
  }
  auto* conn = new Conn{s->Host, s->Port};
  s->InetConnection = Keep(conn);
  return 0;
}

bool HasConnection(const BoxSession* s) { return Live<Conn>(s->InetConnection) != nullptr; }

void CloseHandles(BoxSession* s) {
  Drop<Conn>(s->InetConnection);
  Drop<Inet>(s->InetSession);
}

void SetSessionTimeouts(BoxSession* s, int ms) {
  if (Inet* inet = Live<Inet>(s->InetSession)) {
    inet->connectMs = ms;
    inet->receiveMs = ms;
  }
}

DWORD ProcGet(BoxSession* s, const std::string& pathAndQuery, int timeoutSeconds,
              std::string& reply) {
  char port[16];
  std::snprintf(port, sizeof port, "%04d", s->Port);
  OutputDebugString(MaskPassword(std::string("http://") + UrlHost(s->Host) + ":" + port +
                                 pathAndQuery)
                        .c_str());
  int timeoutMs = ServiceTimeoutMs(pathAndQuery, timeoutSeconds);
  TraceF("Timeout = %d ms", timeoutMs);

  auto req = std::make_shared<Request>(s, pathAndQuery, timeoutMs);
  auto body = std::make_shared<std::string>();
  req->restart = [body] { body->clear(); };
  req->sink = [body](const char* data, size_t n) {
    // A reply longer than the block is cut at its size.
    size_t room = kReplyBlockSize - std::min(kReplyBlockSize, body->size());
    body->append(data, std::min(room, n));
    return true;
  };

  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  DWORD exitCode = 0;
  std::thread sender([&, req] {
    DWORD code = req->SendWithRetry();
    std::lock_guard<std::mutex> lock(mu);
    exitCode = code;
    done = true;
    cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mu);
    while (!cv.wait_for(lock, std::chrono::milliseconds(EngineTimings().watchSliceMs),
                        [&] { return done; })) {
      lock.unlock();
      // With its zone: a link-local address cannot be reached without it.
      bool alive = Reachable(s->Host, s->Port, EngineTimings().checkConnectMs);
      lock.lock();
      if (!alive && !done) {
        req->abort = true;
        break;
      }
    }
  }
  sender.join();
  if (req->abort) exitCode = kInetFailure;
  if (exitCode != 0) {
    WriteBoxLog("_qzBoxProcGetEx - HttpSendRequest", exitCode);
    // A key other than the one kept stays told apart: the user must learn why.
    bool kept = exitCode == kInetTimeout || exitCode == kInetCannotConnect ||
                exitCode == kInetSecFailure;
    return Fail(kept ? exitCode : kInetFailure);
  }
  if (DWORD mapped = MapHttpStatus(req->status)) return Fail(mapped);
  reply = std::move(*body);
  return 0;
}

DWORD HttpGetFile(BoxSession* s, const char* path, HANDLE cancelEvent, HANDLE progressEvent,
                  unsigned* progress, unsigned start, unsigned end, int timeoutSeconds,
                  HGLOBAL* out) {
  *out = nullptr;
  std::string p(path);
  TraceF("---  _qzHttpGetFile Start for URL PATH == %s ---", p.c_str());
  int timeoutMs = timeoutSeconds > 0 ? timeoutSeconds * 1000 : kFileTimeoutMs;
  TraceF("Timeout = %d ms", timeoutMs);

  Request req(s, p, timeoutMs);
  HGLOBAL block = nullptr;
  size_t capacity = 0, used = 0;
  double running = 0, step = 0;
  bool outOfMemory = false;
  auto cancelled = [cancelEvent] {
    return cancelEvent && WaitForSingleObject(cancelEvent, 0) == WAIT_OBJECT_0;
  };
  auto release = [&] {
    if (block) GlobalFree(block);
    block = nullptr;
    capacity = used = 0;
  };
  req.restart = [&] {
    release();
    running = start;
    if (progress) *progress = start;
  };
  req.stopRead = cancelled;
  req.sink = [&](const char* data, size_t n) -> bool {
    if (cancelled()) return false;
    if (!block) {
      capacity = req.contentLength > 0 ? static_cast<size_t>(req.contentLength)
                                       : kDownloadDefaultSize;
      block = GlobalAlloc(GMEM_MOVEABLE, capacity);
      if (!block) return outOfMemory = true, false;
      step = end > start ? double(end - start) * double(kReadChunk) / double(capacity) : 0;
    }
    if (capacity - used < n) {
      size_t grown = capacity;
      while (grown - used < n) grown *= 2;
      HGLOBAL bigger = GlobalAlloc(GMEM_MOVEABLE, grown);
      if (!bigger) return outOfMemory = true, false;
      std::memcpy(bigger, block, used);
      GlobalFree(block);
      block = bigger;
      capacity = grown;
    }
    std::memcpy(static_cast<char*>(block) + used, data, n);
    used += n;
    if (progressEvent) {
      running += step * double(n) / double(kReadChunk);
      if (progress) *progress = static_cast<unsigned>(std::min(running, 100.0));
      SetEvent(progressEvent);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  };

  DWORD code = req.SendWithRetry();
  if (code == kCancelled && outOfMemory) code = kNotEnoughMemory;
  if (code == 0 && req.partial) code = kInetFailure;  // the connection broke mid-book
  if (code == 0) code = MapHttpStatus(req.status);
  if (code == 0 && req.contentLength == 0) code = kInvalidData;
  if (code == 0 && used == 0) code = kInetFailure;
  if (code == 0 && used != capacity) {
    HGLOBAL exact = GlobalAlloc(GMEM_MOVEABLE, used);
    if (!exact) {
      code = kNotEnoughMemory;
    } else {
      std::memcpy(exact, block, used);
      GlobalFree(block);
      block = exact;
    }
  }
  if (code != 0) {
    release();
    WriteBoxLog("_qzHttpGetFile", code);
    return Fail(code);
  }
  if (progressEvent) {
    if (progress) *progress = end;
    SetEvent(progressEvent);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  *out = block;
  return 0;
}

DWORD MapHttpStatus(long status) {
  if (status >= 200 && status <= 299) return 0;
  if (status == 400) return 87;
  if (status == 404) return 2;
  if (status == 405) return 50;
  if (status >= 300 && status <= 499) return 12;
  if (status == 503) return 1058;
  if (status >= 600) return kInetFailure;
  return 58;
}

DWORD MapServiceResult(long result) {
  switch (result) {
    case 0:
      return 0;
    case 1:
    case 206:
      return 8;
    case 3:
      return 3;
    case 100:
    case 202:
      return 1460;
    case 101:
    case 204:
      return 161;
    case 102:
      return 4351;
    case 105:
      return 10;
    case 201:
    case 203:
    case 205:
    case 207:
    case 208:
    case 209:
      return 170;
    case 210:
      return 1216;
    case 211:
      return 20;
    case 214:
      return 1260;
    case 602:
      return 1907;
    case 603:
      return 1330;
    case 604:
      return 1325;
    case 605:
      return 1909;
    default:
      return kInternalError;
  }
}

long ReplyNumber(const char* text) {
  if (!text) return 0;
  errno = 0;
  long v = std::strtol(text, nullptr, 10);
  return errno ? 0 : v;
}

std::string EncodeQueryValue(const char* value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) {
    unsigned char c = *p;
    // "&" ends the value, "#" the URL, a blank or control character the request line.
    if (c == '&' || c == '#' || c == ' ' || c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string MaskPassword(const std::string& url) {
  std::string out = url;
  size_t at = out.find("&PWD=");
  if (at == std::string::npos) return out;
  for (size_t i = at + 5; i < out.size() && out[i] != '&' && out[i] != '\n'; ++i) out[i] = 'X';
  return out;
}

}  // namespace lst::box
