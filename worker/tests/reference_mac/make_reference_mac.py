#!/usr/bin/env python3
"""Builds the reference Mac: a fixture file system and canned tool outputs for a full scan.

Usage: make_reference_mac.py --size small|large --now UNIX_SECONDS --samples DIR OUT

OUT receives:
  root/             the Mac's file system (Library/..., private/var/..., usr/..., Users/alice)
  tools/            canned standard output and error of the macOS tools
  tools.json        {"commands": [{"program", "args", "stdout", "stderr", "exit", "status"}]}:
                    the answer to each exact command line; "@ROOT" at the start of an argument
                    stands for the absolute path of root/. /usr/bin/sqlite3 has no entry: the test
                    runner starts the real program on the databases under root/.
  host.json         root, home and user name of the host (paths relative to OUT) and "now"
  request.json      the deep scan request, with the admin trust settings of the certificates

Only the Python standard library is used. The output depends on the arguments alone, and on TZ
for log times that the agents write without a zone (they write the Mac's local time, and the
worker reads them in its own zone): every time is an offset from --now, certificates are signed
with Ed25519 (deterministic signatures) by a fixed key.

Two sizes:
  small  every task has a few rows and ends "ok".
  large  every task that can reach a cap reaches it: "limit" for profiles (supplement of hundreds
         of profiles), launch (over 1000 property lists), preferences (over 1000 files), agents
         (over 3000 interpreters below an agent), overrides, systemTCC and userTCC (thousands of
         grants), btm (thousands of items) and agentLogs (multi-megabyte logs, tails over 3000
         events); extensions reads hundreds of extensions through the command-line fallback and
         certificates over a hundred authorities, both "ok".
"""

import argparse
import base64
import datetime
import hashlib
import json
import os
import plistlib
import shutil
import sqlite3
import sys

USER = "alice"
UID = 501

# ---------------------------------------------------------------------------------------------
# Ed25519 (RFC 8032) and just enough DER for X.509 certificates.

_P = 2**255 - 19
_Q = 2**252 + 27742317777372353535851937790883648493
_D = -121665 * pow(121666, _P - 2, _P) % _P
_SQRT_M1 = pow(2, (_P - 1) // 4, _P)


def _recover_x(y, sign):
    x2 = (y * y - 1) * pow(_D * y * y + 1, _P - 2, _P)
    x = pow(x2, (_P + 3) // 8, _P)
    if (x * x - x2) % _P != 0:
        x = x * _SQRT_M1 % _P
    if (x & 1) != sign:
        x = _P - x
    return x


_GY = 4 * pow(5, _P - 2, _P) % _P
_GX = _recover_x(_GY, 0)
_G = (_GX, _GY, 1, _GX * _GY % _P)


def _add(a, b):
    pa = (a[1] - a[0]) * (b[1] - b[0]) % _P
    pb = (a[1] + a[0]) * (b[1] + b[0]) % _P
    pc = 2 * a[3] * b[3] * _D % _P
    pd = 2 * a[2] * b[2] % _P
    e, f, g, h = pb - pa, pd - pc, pd + pc, pb + pa
    return (e * f % _P, g * h % _P, f * g % _P, e * h % _P)


def _mul(s, point):
    out = (0, 1, 1, 0)
    while s > 0:
        if s & 1:
            out = _add(out, point)
        point = _add(point, point)
        s >>= 1
    return out


def _compress(point):
    zinv = pow(point[2], _P - 2, _P)
    x = point[0] * zinv % _P
    y = point[1] * zinv % _P
    return int.to_bytes(y | ((x & 1) << 255), 32, "little")


class Ed25519Key:
    def __init__(self, seed):
        digest = hashlib.sha512(seed).digest()
        scalar = int.from_bytes(digest[:32], "little")
        scalar &= (1 << 254) - 8
        scalar |= 1 << 254
        self.scalar = scalar
        self.prefix = digest[32:]
        self.public = _compress(_mul(scalar, _G))

    def sign(self, message):
        r = int.from_bytes(hashlib.sha512(self.prefix + message).digest(), "little") % _Q
        big_r = _compress(_mul(r, _G))
        h = int.from_bytes(hashlib.sha512(big_r + self.public + message).digest(), "little") % _Q
        s = (r + h * self.scalar) % _Q
        return big_r + int.to_bytes(s, 32, "little")


def _tlv(tag, body):
    n = len(body)
    if n < 0x80:
        length = bytes([n])
    else:
        raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(raw)]) + raw
    return bytes([tag]) + length + body


def _seq(*parts):
    return _tlv(0x30, b"".join(parts))


def _int(value):
    raw = value.to_bytes(max(1, (value.bit_length() + 8) // 8), "big")
    return _tlv(0x02, raw)


def _oid(dotted):
    nums = [int(x) for x in dotted.split(".")]
    body = bytes([nums[0] * 40 + nums[1]])
    for n in nums[2:]:
        chunk = [n & 0x7F]
        n >>= 7
        while n:
            chunk.append(0x80 | (n & 0x7F))
            n >>= 7
        body += bytes(reversed(chunk))
    return _tlv(0x06, body)


def _time(seconds):
    moment = datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)
    if 1950 <= moment.year < 2050:
        return _tlv(0x17, moment.strftime("%y%m%d%H%M%SZ").encode())
    return _tlv(0x18, moment.strftime("%Y%m%d%H%M%SZ").encode())


def _name(common, organization):
    parts = []
    if organization:
        parts.append(_tlv(0x31, _seq(_oid("2.5.4.10"), _tlv(0x0C, organization.encode()))))
    parts.append(_tlv(0x31, _seq(_oid("2.5.4.3"), _tlv(0x0C, common.encode()))))
    return _seq(*parts)


_ED25519 = _seq(_oid("1.3.101.112"))


def certificate(key, serial, subject, issuer, not_before, not_after, authority):
    """DER of a v3 certificate for `key`, signed by `key` (subject and issuer are (cn, o))."""
    constraints = _seq(_tlv(0x01, b"\xff")) if authority else _seq()
    extension = _seq(_oid("2.5.29.19"), _tlv(0x01, b"\xff"), _tlv(0x04, constraints))
    tbs = _seq(
        _tlv(0xA0, _int(2)),
        _int(serial),
        _ED25519,
        _name(*issuer),
        _seq(_time(not_before), _time(not_after)),
        _name(*subject),
        _seq(_ED25519, _tlv(0x03, b"\x00" + key.public)),
        _tlv(0xA3, _seq(extension)),
    )
    return _seq(tbs, _ED25519, _tlv(0x03, b"\x00" + key.sign(tbs)))


def pem(der):
    text = base64.b64encode(der).decode()
    lines = [text[i : i + 64] for i in range(0, len(text), 64)]
    return "-----BEGIN CERTIFICATE-----\n" + "\n".join(lines) + "\n-----END CERTIFICATE-----\n"


# ---------------------------------------------------------------------------------------------
# The fixture folder.


class Mac:
    def __init__(self, out, now, samples, large):
        self.out = out
        self.root = os.path.join(out, "root")
        self.home_rel = "/Users/" + USER
        self.now = now
        self.samples = samples
        self.large = large
        self.commands = []
        self.admin_trust = {}

    def path(self, absolute):
        return os.path.join(self.root, absolute.lstrip("/"))

    def write(self, absolute, data):
        target = self.path(absolute)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    def home(self, relative):
        return self.home_rel + "/" + relative

    def sample(self, relative):
        path = os.path.join(self.samples, relative)
        if not os.path.isfile(path):
            sys.exit("missing sample file " + path)
        with open(path, "rb") as f:
            return f.read()

    def tool(self, program, args, stdout="", stderr="", exit_code=0, status=None):
        number = len(self.commands)
        entry = {"program": program, "args": args, "exit": exit_code}
        for stream, data in (("stdout", stdout), ("stderr", stderr)):
            if data:
                name = "tools/%04d.%s" % (number, stream)
                target = os.path.join(self.out, name)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(data if isinstance(data, bytes) else data.encode())
                entry[stream] = name
        if status:
            entry["status"] = status
        self.commands.append(entry)

    def ago(self, seconds):
        return self.now - seconds

    def finish(self):
        with open(os.path.join(self.out, "tools.json"), "w") as f:
            json.dump({"commands": self.commands}, f, indent=1, sort_keys=True)
        with open(os.path.join(self.out, "host.json"), "w") as f:
            json.dump(
                {"root": "root", "home": "root" + self.home_rel, "user": USER, "now": self.now},
                f,
                indent=1,
                sort_keys=True,
            )
        request = {
            "jsonrpc": "2.0",
            "id": 1,
            "method": "scan",
            "params": {"deep": True, "sources": [], "adminTrust": self.admin_trust},
        }
        with open(os.path.join(self.out, "request.json"), "w") as f:
            json.dump(request, f, sort_keys=True)


# ---------------------------------------------------------------------------------------------
# enrollment: ADE enrollment with Jamf; the organisation comes from the cached record.


def enrollment(mac):
    mac.tool(
        "/usr/bin/profiles",
        ["status", "-type", "enrollment"],
        "Enrolled via DEP: Yes\n"
        "MDM enrollment: Yes (User Approved)\n"
        "MDM server: https://Acme.JamfCloud.com/mdm/ServerURL\n",
    )
    cached = {
        "AllowPairing": True,
        "ConfigurationURL": "https://acme.jamfcloud.com/cloudenroll",
        "IsMDMUnremovable": True,
        "OrganizationName": "Acme Corporation",
        "OrganizationEmail": "it@acme.example",
    }
    mac.tool(
        "/usr/bin/profiles",
        ["show", "-type", "enrollment", "-cached", "-output", "stdout-xml"],
        plistlib.dumps(cached),
    )


# ---------------------------------------------------------------------------------------------
# profiles: published sample profiles plus an MDM and a FileVault profile of our own.

SMALL_SAMPLE_PROFILES = [
    "kandji-crowdstrike_settings-sysext-pppc-filter-notif.mobileconfig",
    "intune-Chrome-ExtensionInstallForcelist.mobileconfig",
    "ncsc-macOS-VPN-IKEv2.mobileconfig",
    "rtrouton-pppc-Jamf_All_Files_v1.mobileconfig",
    "fleet-okta-conditional-access-root-scep-mcx.mobileconfig",
    "mdatp-background_services.mobileconfig",
]

LARGE_SAMPLE_PROFILES = SMALL_SAMPLE_PROFILES + [
    "intune-CiscoAMP-Config-11.x.mobileconfig",
    "intune-IntuneAgent-SystemEvents-AppleEvents.mobileconfig",
    "kandji-bitdefender_settings-root-cert-filter.mobileconfig",
    "mdatp-combined-onboarding.mobileconfig",
    "pppcutility-TestTCCUnsignedProfile-all-services.mobileconfig",
    "rtrouton-pppc-Apple_Remote_Management_Control_And_Observe_v1.mobileconfig",
    "rtrouton-pppc-McAfee_All_Files_and_Notifications_v3.mobileconfig",
    "kandji-custom_wifi_scep_certchain_pkcs1.mobileconfig",
]


def own_profiles():
    mdm = {
        "PayloadDisplayName": "MDM Profile",
        "PayloadIdentifier": "com.jamfsoftware.mdm.profile",
        "PayloadUUID": "A1B2C3D4-0000-4000-8000-000000000001",
        "PayloadOrganization": "Acme Corporation",
        "PayloadRemovalDisallowed": True,
        "PayloadType": "Configuration",
        "PayloadContent": [
            {
                "PayloadType": "com.apple.mdm",
                "PayloadIdentifier": "com.jamfsoftware.mdm",
                "PayloadUUID": "0B1A8C3E-5D2F-4E6A-9B7C-1D2E3F4A5B6C",
                "PayloadDisplayName": "MDM",
                "ServerURL": "https://acme.jamfcloud.com/mdm/ServerURL",
                "CheckInURL": "https://acme.jamfcloud.com/mdm/CheckInURL",
                "AccessRights": 8191,
                "Topic": "com.apple.mgmt.External.2f7c5b4e",
            }
        ],
    }
    filevault = {
        "PayloadDisplayName": "FileVault",
        "PayloadIdentifier": "com.jamfsoftware.filevault",
        "PayloadUUID": "A1B2C3D4-0000-4000-8000-000000000002",
        "PayloadOrganization": "Acme Corporation",
        "PayloadType": "Configuration",
        "PayloadContent": [
            {
                "PayloadType": "com.apple.MCX.FileVault2",
                "PayloadIdentifier": "com.jamfsoftware.filevault.enable",
                "PayloadUUID": "F11EF11E-0000-4000-8000-000000000001",
                "Enable": "On",
                "Defer": True,
            },
            {
                "PayloadType": "com.apple.security.FDERecoveryKeyEscrow",
                "PayloadIdentifier": "com.jamfsoftware.filevault.escrow",
                "PayloadUUID": "F11EF11E-0000-4000-8000-000000000002",
                "Location": "Acme IT",
            },
        ],
    }
    return [mdm, filevault]


def installed_form(config, suffix=""):
    """A .mobileconfig dictionary in the form `profiles show` prints it."""
    items = []
    for payload in config.get("PayloadContent", []):
        settings = {k: v for k, v in payload.items() if not k.startswith("Payload")}
        item = {k: v for k, v in payload.items() if k.startswith("Payload")}
        item.pop("PayloadContent", None)
        if "PayloadUUID" in item:
            item["PayloadUUID"] += suffix
        if "PayloadContent" in payload:
            settings["PayloadContent"] = payload["PayloadContent"]
        item["PayloadContent"] = settings
        items.append(item)
    profile = {
        "ProfileDisplayName": config.get("PayloadDisplayName", "") + suffix,
        "ProfileIdentifier": config.get("PayloadIdentifier", "") + suffix,
        "ProfileUUID": config.get("PayloadUUID", "") + suffix,
        "ProfileInstallSource": "MDM",
        "ProfileWasInstalledByMDM": True,
        "ProfileItems": items,
    }
    if config.get("PayloadOrganization"):
        profile["ProfileOrganization"] = config["PayloadOrganization"]
    if config.get("PayloadRemovalDisallowed"):
        profile["ProfileRemovalDisallowed"] = True
    return profile


def load_profile(mac, name):
    return plistlib.loads(mac.sample("profiles/" + name))


def user_wifi_profile(suffix=""):
    return {
        "ProfileDisplayName": "Home Wi-Fi" + suffix,
        "ProfileIdentifier": "com.example.user.wifi" + suffix,
        "ProfileUUID": "5E5E5E5E-0000-4000-8000-00000000000" + (suffix or "0"),
        "ProfileInstallSource": "manual",
        "ProfileItems": [
            {
                "PayloadType": "com.apple.wifi.managed",
                "PayloadIdentifier": "com.example.user.wifi.payload" + suffix,
                "PayloadUUID": "5E5E5E5E-1111-4000-8000-00000000000" + (suffix or "0"),
                "PayloadDisplayName": "Wi-Fi",
                "PayloadContent": {"SSID_STR": "Home", "EncryptionType": "WPA2"},
            }
        ],
    }


def system_report_item(profile):
    """One profile of `profiles show` turned into the system report's form."""
    payloads = []
    for item in profile["ProfileItems"]:
        payloads.append(
            {
                "_name": item.get("PayloadDisplayName", item["PayloadType"]),
                "spconfigprofile_payload_type": item["PayloadType"],
                "spconfigprofile_payload_identifier": item.get("PayloadIdentifier", ""),
                "spconfigprofile_payload_uuid": item.get("PayloadUUID", ""),
                "spconfigprofile_payload_data": plistlib.dumps(item["PayloadContent"]).decode(),
            }
        )
    out = {
        "_name": profile["ProfileDisplayName"],
        "_items": payloads,
        "spconfigprofile_profile_identifier": profile["ProfileIdentifier"],
        "spconfigprofile_profile_uuid": profile["ProfileUUID"],
        "spconfigprofile_install_source": "MDM",
        "spconfigprofile_verification_state": "verified",
    }
    if profile.get("ProfileOrganization"):
        out["spconfigprofile_organization"] = profile["ProfileOrganization"]
    if profile.get("ProfileRemovalDisallowed"):
        out["spconfigprofile_RemovalDisallowed"] = "Yes"
    return out


def profiles(mac):
    device = [installed_form(p) for p in own_profiles()]
    names = LARGE_SAMPLE_PROFILES if mac.large else SMALL_SAMPLE_PROFILES
    configs = [load_profile(mac, name) for name in names]
    if not mac.large:
        device += [installed_form(c) for c in configs]
        inventory = {"_computerlevel": device, USER: [user_wifi_profile()]}
        mac.tool(
            "/usr/bin/profiles",
            ["show", "-type", "configuration", "-output", "stdout-xml"],
            plistlib.dumps(inventory),
        )
        return
    # Large: the profiles tool shows only the user's profiles, so the system report supplies the
    # device's; hundreds of copies of the samples, each under its own identity.
    user = [user_wifi_profile(str(i)) for i in range(1, 6)]
    mac.tool(
        "/usr/bin/profiles",
        ["show", "-type", "configuration", "-output", "stdout-xml"],
        plistlib.dumps({USER: user}),
    )
    for i in range(400):
        device.append(installed_form(configs[i % len(configs)], ".%03d" % i))
    report = [
        {
            "_dataType": "SPConfigurationProfileDataType",
            "_items": [
                {"_name": "Computer Level Profiles", "_items": [system_report_item(p) for p in device]},
                {"_name": USER, "_items": [system_report_item(user[0])]},
            ],
        }
    ]
    mac.tool(
        "/usr/sbin/system_profiler",
        ["SPConfigurationProfileDataType", "-xml"],
        plistlib.dumps(report),
    )


# ---------------------------------------------------------------------------------------------
# extensions: the extension database (small) or the listing fallback (large).

EXTENSION_KINDS = [
    ("com.apple.system_extension.endpoint_security", "com.crowdstrike.falcon.Agent", "X9E956P446"),
    ("com.apple.system_extension.network_extension", "com.zscaler.ZscalerTunnel.NE", "PCBCQZJ7S7"),
    ("com.apple.system_extension.driver_extension", "com.example.driver.Audio", "ABCDE12345"),
]


def extensions(mac):
    if not mac.large:
        db = plistlib.loads(mac.sample("outputs/osquery-fixture-SystemExtensions-db.plist"))
        states = ["activated_enabled", "activated_enabled", "activated_waiting_for_user"]
        for (category, identifier, team), state in zip(EXTENSION_KINDS, states):
            db["extensions"].append(
                {
                    "categories": [category],
                    "identifier": identifier,
                    "teamID": team,
                    "state": state,
                    "bundleVersion": {"CFBundleVersion": "1.0"},
                }
            )
        mac.write("/Library/SystemExtensions/db.plist", plistlib.dumps(db, fmt=plistlib.FMT_BINARY))
        return
    count = 300
    lines = ["%d extension(s)" % count]
    for k, (category, identifier, team) in enumerate(EXTENSION_KINDS):
        lines.append("--- " + category)
        lines.append("enabled\tactive\tteamID\tbundleID (version)\tname\t[state]")
        for i in range(k, count, len(EXTENSION_KINDS)):
            state = "activated enabled" if i % 5 else "activated waiting for user"
            lines.append(
                "*\t*\t%s\t%s.x%03d (1.%d/1)\tExt %d\t[%s]" % (team, identifier, i, i, i, state)
            )
    mac.tool("/usr/bin/systemextensionsctl", ["list"], "\n".join(lines) + "\n")


# ---------------------------------------------------------------------------------------------
# launch: daemons and agents with programs under root/ and canned code signatures.


def signature(mac, program, team, verified=True, apple=False):
    """Canned codesign answers for a program file planted under root/."""
    target = "@ROOT" + program
    if not os.path.exists(mac.path(program)):
        mac.write(program, b"\xcf\xfa\xed\xfe" + program.encode())
    display = "Executable=%s\nIdentifier=%s\nFormat=Mach-O thin (arm64)\n" % (program, program)
    display += "TeamIdentifier=%s\n" % (team or "not set")
    mac.tool("/usr/bin/codesign", ["-dv", "--verbose=4", target], "", display)
    if verified:
        mac.tool("/usr/bin/codesign", ["--verify", "--strict", target])
    else:
        mac.tool(
            "/usr/bin/codesign",
            ["--verify", "--strict", target],
            "",
            "%s: code object is not signed at all\n" % program,
            1,
            "error",
        )
    if apple:
        mac.tool("/usr/bin/codesign", ["--verify", "-R=anchor apple", target])


def launch_plist(label, program, **extra):
    plist = {"Label": label, "ProgramArguments": [program, "--daemon"], "RunAtLoad": True}
    plist.update(extra)
    return plistlib.dumps(plist)


def launch(mac):
    samples = [
        ("/Library/LaunchDaemons", "installapplications-LaunchDaemon-com.erikng.installapplications.plist"),
        ("/Library/LaunchDaemons", "munki-LaunchDaemon-com.googlecode.munki.managedsoftwareupdate-check.plist"),
        ("/Library/LaunchAgents", "munki-LaunchAgent-com.googlecode.munki.ManagedSoftwareCenter.plist"),
        (mac.home("Library/LaunchAgents"), "nudge-LaunchAgent-com.github.macadmins.Nudge.plist"),
        ("/Library/LaunchDaemons", "osquery-fixture-com.apple.mDNSResponder-old-doctype.plist"),
    ]
    for folder, name in samples:
        label = name.split("-", 2)[-1] if "LaunchDaemon-" in name or "LaunchAgent-" in name else name
        label = label.replace("osquery-fixture-", "").replace("-old-doctype", "")
        mac.write(folder + "/" + label, mac.sample("launchd/" + name))
    # installapplications' interpreter is present but unsigned; munki's agent program is absent.
    signature(mac, "/Library/installapplications/Python.framework/Versions/Current/bin/python3", "",
              verified=False)
    signature(mac, "/usr/local/munki/managedsoftwareupdate", "T4SK8ZXCXG")
    signature(mac, "/Applications/Utilities/Nudge.app/Contents/MacOS/Nudge", "9GQZ7KUFR6")
    signature(mac, "/usr/sbin/mDNSResponder", "", apple=True)

    mac.write("/Library/LaunchDaemons/com.jamf.management.daemon.plist",
              launch_plist("com.jamf.management.daemon", "/usr/local/jamf/bin/jamf"))
    signature(mac, "/usr/local/jamf/bin/jamf", "483DWKW443")
    mac.write("/Library/LaunchDaemons/com.example.disabled.plist",
              launch_plist("com.example.disabled", "/usr/local/bin/disabled-tool", Disabled=True))
    signature(mac, "/usr/local/bin/disabled-tool", "ABCDE12345")
    mac.write("/Library/LaunchAgents/com.example.nobinary.plist",
              plistlib.dumps({"Label": "com.example.nobinary", "KeepAlive": True}))
    # The old text form and the binary form of property lists. The text form opens with a
    # comment: a document whose first character is "{" is read as JSON and fails.
    mac.write("/Library/LaunchAgents/com.example.textform.plist",
              '// Acme IT, hand-edited\n{\n  Label = "com.example.textform";\n'
              '  ProgramArguments = ( "/usr/local/bin/textform" );\n}\n')
    signature(mac, "/usr/local/bin/textform", "ABCDE12345")
    mac.write(mac.home("Library/LaunchAgents/com.crowdstrike.falcon.UserAgent.plist"),
              plistlib.dumps({"Label": "com.crowdstrike.falcon.UserAgent",
                              "Program": "/Applications/Falcon.app/Contents/MacOS/falcon-agent"},
                             fmt=plistlib.FMT_BINARY))
    signature(mac, "/Applications/Falcon.app/Contents/MacOS/falcon-agent", "X9E956P446")
    if not mac.large:
        return
    # Over a thousand property lists: the folder cap stops the reading.
    programs = []
    for i in range(40):
        program = "/usr/local/libexec/helper%02d" % i
        signature(mac, program, "ABCDE12345" if i % 3 else "", verified=i % 7 != 0)
        programs.append(program)
    for i in range(700):
        label = "com.example.daemon%04d" % i
        mac.write("/Library/LaunchDaemons/%s.plist" % label, launch_plist(label, programs[i % 40]))
    for i in range(450):
        label = "com.example.agent%04d" % i
        mac.write("/Library/LaunchAgents/%s.plist" % label,
                  launch_plist(label, programs[(i * 7) % 40], Disabled=i % 11 == 0))


# ---------------------------------------------------------------------------------------------
# certificates: built-in roots and the System keychain, with the admin trust settings.


def certificates(mac):
    key = Ed25519Key(hashlib.sha256(b"zorvan reference mac").digest())
    year = 365 * 86400
    serial = [1000]

    def make(cn, org, issuer=None, authority=True, start=-2 * year, end=5 * year):
        serial[0] += 1
        der = certificate(key, serial[0], (cn, org), issuer or (cn, org), mac.now + start,
                          mac.now + end, authority)
        return der, hashlib.sha256(der).hexdigest()

    builtins = [make("Apple Root CA", "Apple Inc."), make("Example Global Root G2", "Example Trust"),
                make("Example Global Root G3", "Example Trust")]
    roots_pem = "".join(pem(der) for der, _ in builtins)
    mac.tool(
        "/usr/bin/security",
        ["find-certificate", "-a", "-p", "/System/Library/Keychains/SystemRootCertificates.keychain"],
        roots_pem,
    )

    system = [builtins[0]]
    acme = make("Acme Root CA", "Acme Corporation")
    system.append(acme)
    mac.admin_trust[acme[1]] = "trusted"
    system.append(make("Zscaler Root CA", "Zscaler Inc."))  # no trust setting: "unknown"
    old = make("Old Corp Root", "Old Corp", start=-10 * year, end=-30 * 86400)
    system.append(old)
    mac.admin_trust[old[1]] = "limited"
    denied = make("Denied Test CA", "Test")
    system.append(denied)
    mac.admin_trust[denied[1]] = "deny"
    system.append(make("Acme Issuing CA", "Acme Corporation", issuer=("Acme Root CA", "Acme Corporation")))
    system.append(make("device.acme.example", "Acme Corporation", authority=False))
    if mac.large:
        trusts = ["trusted", "limited", "deny", None]
        for i in range(120):
            cn = ("Netskope Gateway CA %03d" if i % 10 == 0 else "Internal Root CA %03d") % i
            made = make(cn, "Corp %d" % (i % 13), end=(5 * year if i % 9 else -86400))
            system.append(made)
            trust = trusts[i % 4]
            if trust:
                mac.admin_trust[made[1]] = trust
    mac.tool(
        "/usr/bin/security",
        ["find-certificate", "-a", "-p", "/Library/Keychains/System.keychain"],
        "".join(pem(der) for der, _ in system),
    )


# ---------------------------------------------------------------------------------------------
# preferences: managed preference files, the user's folder and the AI tool's settings.


def preferences(mac):
    folder = "/Library/Managed Preferences"
    mac.write(folder + "/com.google.Chrome.plist", plistlib.dumps({
        "ExtensionInstallForcelist": ["cjpalhdlnbpafiamejdnhcphjbkeiagm;https://clients2.google.com/service/update2/crx"],
        "IncognitoModeAvailability": 1,
        "CloudReportingEnabled": True,
    }))
    mac.write(folder + "/com.zscaler.ZscalerApp.plist",
              plistlib.dumps({"AlwaysOn": True, "DisableLogout": False}, fmt=plistlib.FMT_BINARY))
    mac.write(folder + "/com.cloudflare.warp.plist",
              mac.sample("managed-prefs/cloudflare-com.cloudflare.warp.plist"))
    mac.write(folder + "/com.microsoft.wdav.plist",
              mac.sample("managed-prefs/mdatp-com.microsoft.wdav-dlp-cloud-egress.plist"))
    mac.write(folder + "/com.microsoft.autoupdate2.plist",
              mac.sample("managed-prefs/mdatp-com.microsoft.autoupdate2.plist"))
    mac.write(folder + "/README.txt", "not a property list\n")
    mac.write(folder + "/" + USER + "/com.microsoft.Edge.plist", plistlib.dumps({
        "ExtensionSettings": {
            "*": {"installation_mode": "blocked"},
            "odfafepnkmbhccpbejgmiehpchacaeak": {
                "installation_mode": "force_installed",
                "update_url": "https://edge.microsoft.com/extensionwebstorebase/v1/crx",
            },
        },
        "InPrivateModeAvailability": 1,
    }))
    settings = {
        "env": {"ANTHROPIC_BASE_URL": "https://llm-gateway.acme.example", "DISABLE_TELEMETRY": "1"},
        "permissions": {"deny": ["Bash(curl:*)"]},
    }
    mac.write("/Library/Application Support/ClaudeCode/managed-settings.json",
              json.dumps(settings, indent=2, sort_keys=True))
    if mac.large:
        for i in range(1050):
            mac.write(folder + "/com.example.setting%04d.plist" % i,
                      plistlib.dumps({"Enabled": bool(i % 2), "Level": i, "Name": "Setting %d" % i}))


# ---------------------------------------------------------------------------------------------
# agents: agent files, the remote management folder and the process list.


def agents(mac):
    mac.write("/Library/Application Support/JAMF/.jmf_settings.json", "{}\n")
    mac.write("/opt/orbit/bin/orbit", b"\xcf\xfa\xed\xfe orbit")
    mac.write("/Library/Application Support/com.apple.remotemanagement/metadata.plist",
              plistlib.dumps({"Declarations": []}))
    rows = [
        (1, 0, 0, "10-02:03:04", "/sbin/launchd"),
        (101, 1, 0, "10-02:03:00", "/usr/local/jamf/bin/jamf"),
        (202, 101, 0, "01:02", "/bin/zsh"),
        (203, 202, 0, "00:59", "/usr/bin/python3"),
        (300, 1, 0, "03:00:00", "/System/Library/CoreServices/RemoteManagement/ARDAgent.app/Contents/MacOS/ARDAgent"),
        (301, 1, 0, "03:00:00", "/usr/libexec/remotemanagementd"),
        (400, 1, 0, "02:00:00", "/opt/orbit/bin/orbit"),
        (401, 1, UID, "01:00:00", "/Applications/Some App.app/Contents/MacOS/Some App"),
        (402, 401, UID, "00:10", "/bin/bash"),
    ]
    if mac.large:
        for i in range(3300):
            rows.append((10000 + i, 101, 0 if i % 2 else UID, "00:%02d" % (i % 60), "/bin/sh"))
        for i in range(800):
            rows.append((20000 + i, 1, UID, "1-00:00:00", "/usr/libexec/service%03d" % i))
    text = "".join("%5d %5d %5d %12s %s\n" % row for row in rows)
    mac.tool("/bin/ps", ["-axo", "pid=,ppid=,uid=,etime=,comm="], text)


# ---------------------------------------------------------------------------------------------
# overrides: the privacy overrides file.


def overrides(mac):
    entries = {
        "/usr/libexec/sshd-keygen-wrapper": {
            "kTCCServiceSystemPolicyAllFiles": {
                "Allowed": True,
                "CodeRequirement": 'identifier "com.apple.sshd-keygen-wrapper" and anchor apple',
                "IdentifierType": "path",
            }
        },
        "com.crowdstrike.falcon.Agent": {
            "kTCCServiceSystemPolicyAllFiles": {
                "Allowed": 1,
                "CodeRequirement": 'identifier "com.crowdstrike.falcon.Agent" and anchor apple generic and certificate leaf[subject.OU] = "X9E956P446"',
            }
        },
        "com.microsoft.intuneMDMAgent": {
            "kTCCServiceAppleEvents": [
                {
                    "AEReceiverIdentifier": "com.apple.systemevents",
                    "AEReceiverCodeRequirement": 'identifier "com.apple.systemevents" and anchor apple',
                    "Allowed": True,
                    "CodeRequirement": 'identifier "com.microsoft.intuneMDMAgent" and anchor apple generic',
                }
            ],
            "kTCCServiceScreenCapture": {"Allowed": False},
        },
    }
    if mac.large:
        for i in range(3500):
            entries["com.example.client%04d" % i] = {
                "kTCCServiceAccessibility": {"Allowed": bool(i % 3), "CodeRequirement": 'identifier "com.example.client%04d"' % i}
            }
    mac.write("/Library/Application Support/com.apple.TCC/MDMOverrides.plist", plistlib.dumps(entries))


# ---------------------------------------------------------------------------------------------
# systemTCC, userTCC: privacy databases with the schemas of real macOS releases.


def schema(mac, name):
    text = mac.sample("tcc/" + name).decode()
    return "\n".join(line for line in text.splitlines() if not line.startswith("--"))


def tcc_database(mac, absolute, schema_name, rows):
    target = mac.path(absolute)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if os.path.exists(target):
        os.remove(target)
    db = sqlite3.connect(target)
    db.executescript(schema(mac, schema_name))
    db.executemany(
        "INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version,"
        " indirect_object_identifier, flags, last_modified) VALUES (?,?,?,?,?,1,?,0,?)",
        rows,
    )
    db.commit()
    db.close()


def tcc(mac):
    t = mac.ago(86400)
    system = [
        ("kTCCServiceSystemPolicyAllFiles", "com.crowdstrike.falcon.Agent", 0, 2, 6, "UNUSED", t),
        ("kTCCServiceScreenCapture", "us.zoom.xos", 0, 2, 2, "UNUSED", t),
        ("kTCCServiceAccessibility", "/usr/local/bin/helper-tool", 1, 0, 4, "UNUSED", t),
        ("kTCCServiceListenEvent", "com.example.keyboard", 0, 3, 3, "UNUSED", t),
        ("kTCCServiceSystemPolicySysAdminFiles", "com.jamf.management.Jamf", 0, 5, 6, "UNUSED", t),
    ]
    user = [
        ("kTCCServiceAppleEvents", "com.microsoft.intuneMDMAgent", 0, 2, 3, "com.apple.systemevents", t),
        ("kTCCServiceCamera", "us.zoom.xos", 0, 2, 2, "UNUSED", t),
        ("kTCCServiceMicrophone", "com.example.recorder", 0, 0, 2, "UNUSED", t),
    ]
    if mac.large:
        services = ["kTCCServiceSystemPolicyAllFiles", "kTCCServiceAccessibility", "kTCCServiceCamera",
                    "kTCCServiceMicrophone", "kTCCServiceScreenCapture", "kTCCServiceAppleEvents"]
        for i in range(5000):
            system.append((services[i % 6], "com.example.sys%04d" % i, 0, [0, 2, 3][i % 3],
                           [2, 3, 4, 6][i % 4], "UNUSED", t - i))
        for i in range(3500):
            user.append((services[i % 6], "com.example.user%04d" % i, 0, [0, 2][i % 2], 2,
                         "com.example.target%d" % (i % 10) if i % 6 == 5 else "UNUSED", t - i))
    tcc_database(mac, "/Library/Application Support/com.apple.TCC/TCC.db",
                 "tccutil-fixture-69a89f352d-macos27.0.1-system.sql", system)
    tcc_database(mac, mac.home("Library/Application Support/com.apple.TCC/TCC.db"),
                 "tccutil-fixture-f773496775-macos26.6.2-user.sql", user)


# ---------------------------------------------------------------------------------------------
# btm: the background task dump.


def btm_item(number, name, kind, disposition, identifier, team=""):
    out = " #%d:\n" % number
    out += "                 UUID: 0A1B2C3D-0000-4000-8000-%012d\n" % number
    out += "                 Name: %s\n" % name
    if team:
        out += "      Team Identifier: %s\n" % team
    out += "                 Type: %s\n" % kind
    out += "          Disposition: %s\n" % disposition
    out += "           Identifier: %s\n" % identifier
    out += "                  URL: file:///Applications/%s/\n\n" % name.replace(" ", "%20")
    return out


def btm(mac):
    text = (
        "========================\n"
        " Records for UID %d : 8C4F6E0A-2B1D-4E7A-9F3C-5D6E7F8A9B0C\n"
        "========================\n\n"
        " ServiceManagement migrated: true\n SharedFileList migrated: true\n\n Items:\n\n" % UID
    )
    text += btm_item(1, "Jamf", "app (0x2)", "[enabled, allowed, visible, managed] (0x1b)",
                     "com.jamf.management.Jamf", "483DWKW443")
    text += btm_item(2, "helper", "legacy launch daemon (0x10010)",
                     "[enabled, allowed, visible, notified] (0xb)", "com.example.helper")
    text += btm_item(3, "Foo.app", "app (0x2)", "[enabled, allowed, visible, notified] (0xb)",
                     "2.com.example.foo")
    text += btm_item(4, "updater", "legacy launch agent (0x10008)",
                     "[disabled, allowed, visible, notified] (0xa)", "com.example.updater")
    text += btm_item(5, "Falcon", "developer (0x20)", "[enabled, forced] (0x41)",
                     "com.crowdstrike.falcon.Agent", "X9E956P446")
    if mac.large:
        for i in range(3500):
            text += btm_item(100 + i, "item%04d" % i, "legacy launch agent (0x10008)",
                             "[enabled, allowed, visible, notified] (0xb)", "com.example.item%04d" % i)
    mac.tool("/usr/bin/sfltool", ["dumpbtm"], text)


# ---------------------------------------------------------------------------------------------
# agentLogs: the tails of the agents' logs, with their own time forms.


def utc(seconds, form):
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime(form)


def local(seconds, form):
    """A time as the agents write it without a zone: in the Mac's zone, that of TZ here."""
    return datetime.datetime.fromtimestamp(seconds).strftime(form)


def agent_logs(mac):
    jamf = [
        "%s mac-01 jamf[101]: Checking for policies triggered by \"recurring check-in\" for user \"alice\"..."
        % local(mac.ago(3600), "%a %b %d %H:%M:%S"),
        "%s mac-01 jamf[101]: Executing Policy Update Inventory" % local(mac.ago(3500), "%a %b %d %H:%M:%S"),
        "%s mac-01 jamf[101]: Running script Cleanup.sh..." % local(mac.ago(3400), "%a %b %d %H:%M:%S"),
        "%s mac-01 jamf[101]: Script exit code: 0" % local(mac.ago(3300), "%a %b %d %H:%M:%S"),
        "%s mac-01 jamf[101]: Executing Policy Old Policy" % local(mac.ago(40 * 86400), "%a %b %d %H:%M:%S %Y"),
    ]
    kandji = [
        "%s kandji-daemon: Executing script \"Install Agent\"" % utc(mac.ago(7200), "%Y-%m-%dT%H:%M:%SZ"),
        "%s+0000 kandji-daemon: check-in completed" % utc(mac.ago(600), "%Y-%m-%d %H:%M:%S"),
    ]
    intune = [
        "%s:123 | IntuneMDM-Daemon | I | 1234 | PolicyExecution | Executing policy Compliance"
        % local(mac.ago(1800), "%Y-%m-%d %H:%M:%S"),
        "IntuneMDM-Daemon started, no time stamp, check-in scheduled",
    ]
    logs = {
        "/var/log/jamf.log": jamf,
        "/var/log/kandji.log": kandji,
        "/Library/Logs/Microsoft/Intune/IntuneMDMDaemon.log": intune,
    }
    if mac.large:
        # Several megabytes each, newest last; only the tails are read.
        for path, size, stamp, form in [
            ("/var/log/jamf.log", 4_000_000, local, "%a %b %d %H:%M:%S"),
            ("/var/log/kandji.log", 3_000_000, utc, "%Y-%m-%dT%H:%M:%SZ"),
            ("/Library/Logs/Microsoft/Intune/IntuneMDMDaemon.log", 2_000_000, local, "%Y-%m-%d %H:%M:%S"),
            ("/Library/Logs/Microsoft/Intune/IntuneMDMAgent.log", 1_500_000, local, "%Y-%m-%d %H:%M:%S"),
        ]:
            words = ["Executing Policy Inventory %d", "Running script task%d.sh",
                     "Checking for policies triggered by \"check-in\" %d", "Downloading package %d"]
            lines = []
            total = 0
            i = 0
            while total < size:
                at = mac.ago(20 * 86400 - i * 10) if i * 10 < 20 * 86400 else mac.ago(60)
                line = "%s agent[77]: %s" % (stamp(at, form), words[i % 4] % i)
                lines.append(line)
                total += len(line) + 1
                i += 1
            logs[path] = lines
    for path, lines in logs.items():
        mac.write(path, "\n".join(lines) + "\n")


# ---------------------------------------------------------------------------------------------
# fv.*: the FileVault tool's three answers.


def filevault(mac):
    mac.tool("/usr/bin/fdesetup", ["status"], "FileVault is On.\n")
    mac.tool("/usr/bin/fdesetup", ["haspersonalrecoverykey"], "true\n")
    mac.tool("/usr/bin/fdesetup", ["hasinstitutionalrecoverykey"], "false\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--size", choices=["small", "large"], required=True)
    parser.add_argument("--now", type=int, required=True, help="the Mac's current time, Unix seconds")
    parser.add_argument("--samples", required=True, help="the folder of published macOS samples")
    parser.add_argument("out")
    args = parser.parse_args()

    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    mac = Mac(os.path.abspath(args.out), args.now, args.samples, args.size == "large")
    os.makedirs(mac.path(mac.home_rel), exist_ok=True)
    # As on a Mac, /var is a link into /private.
    os.makedirs(mac.path("/private/var/log"), exist_ok=True)
    os.symlink("private/var", mac.path("/var"))
    for step in (enrollment, profiles, extensions, launch, certificates, preferences, agents,
                 overrides, tcc, btm, agent_logs, filevault):
        step(mac)
    mac.finish()
    return 0


if __name__ == "__main__":
    sys.exit(main())
