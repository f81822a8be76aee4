// A session manager of the X11 session management protocol (XSMP), just enough to end a client's
// session the way a desktop does at log-out, for the Xvfb run of the real application.
//
// Usage: xsmp_session_manager <address file>
//
// Listens for ICE connections (any local client is let in, as the run has no ICE authority
// file), writes the address list for SESSION_MANAGER to <address file> (through a temporary file
// and a rename, so a reader never sees half of it) and reports on standard output, a line each:
//   registered                  a client registered (it then gets the local save that the
//                               protocol sends a new client)
//   restart-style-hint <n>      the client set its RestartStyleHint property
//   save-yourself-done <0|1>    a client answered a save request
//   die                         the client was told to die
//   closed                      a client closed its connection or went away
// SIGUSR1 starts the log-out: every registered client is asked for a global save for a shutdown
// without interaction and, once it answers, told to die. The manager ends with status 0 when the
// log-out has started and no client is left, or on SIGTERM; with 1 when it cannot listen.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Manager;

struct Client {
  Manager* manager = nullptr;
  SmsConn sms = nullptr;
  bool registered = false;
  bool loggingOut = false;
};

struct Manager {
  std::vector<IceConn> connections;
  std::vector<Client*> clients;
  bool loggingOut = false;
};

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

Bool letAnyoneIn(char*) { return True; }

// The library's own handlers end the process on a broken connection.
void ignoreIoError(IceConn) {}
void reportError(IceConn, Bool, int, unsigned long, int errorClass, int severity, IcePointer) {
  report("ice-error " + std::to_string(errorClass) + " " + std::to_string(severity));
}

Status registerClient(SmsConn sms, SmPointer data, char* previousId) {
  auto* client = static_cast<Client*>(data);
  char* id = SmsGenerateClientID(sms);
  const Status status = SmsRegisterClientReply(sms, id);
  std::free(id);
  std::free(previousId);
  client->registered = true;
  report("registered");
  SmsSaveYourself(sms, SmSaveLocal, False, SmInteractStyleNone, False);
  return status;
}

void interactRequest(SmsConn sms, SmPointer, int) { SmsInteract(sms); }
void interactDone(SmsConn, SmPointer, Bool) {}
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void saveYourselfPhase2Request(SmsConn sms, SmPointer) { SmsSaveYourselfPhase2(sms); }

void saveYourselfDone(SmsConn sms, SmPointer data, Bool success) {
  auto* client = static_cast<Client*>(data);
  report(std::string("save-yourself-done ") + (success ? "1" : "0"));
  if (client->loggingOut) {
    SmsDie(sms);
    report("die");
  }
}

void forget(Manager& manager, SmsConn sms) {
  for (auto it = manager.clients.begin(); it != manager.clients.end(); ++it) {
    if ((*it)->sms == sms) {
      delete *it;
      manager.clients.erase(it);
      return;
    }
  }
}

void closeConnection(SmsConn sms, SmPointer data, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  Manager& manager = *static_cast<Client*>(data)->manager;
  IceConn ice = SmsGetIceConnection(sms);
  SmsCleanUp(sms);
  forget(manager, sms);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  report("closed");
}

void setProperties(SmsConn, SmPointer, int count, SmProp** properties) {
  for (int i = 0; i < count; ++i) {
    const SmProp* property = properties[i];
    if (std::strcmp(property->name, SmRestartStyleHint) == 0 && property->num_vals == 1 &&
        property->vals[0].length >= 1) {
      const auto hint = static_cast<const unsigned char*>(property->vals[0].value)[0];
      report("restart-style-hint " + std::to_string(hint));
    }
    SmFreeProperty(properties[i]);
  }
  std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}

void getProperties(SmsConn sms, SmPointer) { SmsReturnProperties(sms, 0, nullptr); }

Status newClient(SmsConn sms, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                 char**) {
  auto* manager = static_cast<Manager*>(data);
  auto* client = new Client{manager, sms};
  manager->clients.push_back(client);
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  callbacks->register_client = {registerClient, client};
  callbacks->interact_request = {interactRequest, client};
  callbacks->interact_done = {interactDone, client};
  callbacks->save_yourself_request = {saveYourselfRequest, client};
  callbacks->save_yourself_phase2_request = {saveYourselfPhase2Request, client};
  callbacks->save_yourself_done = {saveYourselfDone, client};
  callbacks->close_connection = {closeConnection, client};
  callbacks->set_properties = {setProperties, client};
  callbacks->delete_properties = {deleteProperties, client};
  callbacks->get_properties = {getProperties, client};
  return 1;
}

void logOut(Manager& manager) {
  manager.loggingOut = true;
  for (Client* client : manager.clients) {
    if (!client->registered) continue;
    client->loggingOut = true;
    SmsSaveYourself(client->sms, SmSaveGlobal, True, SmInteractStyleNone, False);
  }
}

// A connection that broke without a goodbye: its client is gone.
void dropConnection(Manager& manager, IceConn ice) {
  for (Client* client : manager.clients) {
    if (SmsGetIceConnection(client->sms) == ice) {
      SmsConn sms = client->sms;
      SmsCleanUp(sms);
      forget(manager, sms);
      report("closed");
      break;
    }
  }
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <address file>\n", argv[0]);
    return 2;
  }
  Manager manager;
  IceSetIOErrorHandler(ignoreIoError);
  IceSetErrorHandler(reportError);

  char error[256] = {};
  if (!SmsInitialize("Zorvan tests", "1.0", newClient, &manager, letAnyoneIn, sizeof error,
                     error)) {
    std::fprintf(stderr, "SmsInitialize: %s\n", error);
    return 1;
  }
  int listenCount = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
    std::fprintf(stderr, "IceListenForConnections: %s\n", error);
    return 1;
  }
  for (int i = 0; i < listenCount; ++i) IceSetHostBasedAuthProc(listeners[i], letAnyoneIn);

  char* addresses = IceComposeNetworkIdList(listenCount, listeners);
  const std::string file = argv[1];
  {
    std::ofstream out(file + ".part", std::ios::trunc);
    out << addresses << '\n';
  }
  std::free(addresses);
  std::rename((file + ".part").c_str(), file.c_str());

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

  for (;;) {
    if (manager.loggingOut && manager.clients.empty()) break;
    std::vector<pollfd> watched;
    watched.push_back({signalFd, POLLIN, 0});
    for (int i = 0; i < listenCount; ++i) {
      watched.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
    }
    for (IceConn ice : manager.connections) {
      watched.push_back({IceConnectionNumber(ice), POLLIN, 0});
    }
    if (poll(watched.data(), watched.size(), -1) < 0) continue;

    if (watched[0].revents != 0) {
      signalfd_siginfo info{};
      if (read(signalFd, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGTERM) break;
        logOut(manager);
      }
    }
    for (int i = 0; i < listenCount; ++i) {
      if (watched[1 + static_cast<std::size_t>(i)].revents == 0) continue;
      IceAcceptStatus status;
      if (IceConn ice = IceAcceptConnection(listeners[i], &status); ice != nullptr) {
        manager.connections.push_back(ice);
      }
    }
    const std::vector<IceConn> connections = manager.connections;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      const pollfd& fd = watched[1 + static_cast<std::size_t>(listenCount) + i];
      if (fd.revents == 0) continue;
      IceConn ice = connections[i];
      const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
      if (status == IceProcessMessagesSuccess) continue;
      if (status == IceProcessMessagesIOError) dropConnection(manager, ice);
      std::erase(manager.connections, ice);
    }
  }
  IceFreeListenObjs(listenCount, listeners);
  return 0;
}
