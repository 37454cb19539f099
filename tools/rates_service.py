#!/usr/bin/env python3
"""A local stand-in for the central bank's XML rates service, for tests and demos.

It answers /scripts/XML_daily.asp and /scripts/XML_dynamic.asp with documents in the service's
own form: an XML declaration naming windows-1251, text in windows-1251, decimal commas, the
ValCurs/Valute/Record structure. Quotations come from a JSON file (--rates) or, without one, from
a generator: daily currencies are quoted on the day after each working day (Tuesday to Saturday
in an ordinary week; the bank does not work at weekends, on 31 December and on the New Year
holidays of 1 to 8 January), monthly ones on the last day of each month, and a daily request for
a day without quotation answers with the last quotation before it, as the real service does.
With --now (Moscow time, also settable later through GET /__now?at=yyyy-mm-ddTHH:MM), only what
the bank has published by then is known: quotations dated up to that day, and the next day's
after the publication hour (15:30). Real daily documents (--daily-document, repeatable) add their
quotations: a daily request for their date gets the document's own bytes, and dynamic requests
find their records.

/scripts/XML_valFull.asp answers the service's currency list: ?d=0 the currencies quoted daily,
?d=1 those quoted monthly. Its items come from a TSV file in the form of currency-codes.tsv
(--currency-codes) or from the generator's currencies (less those given as --unlisted) and those of
the JSON file and the real documents; an item counts as daily when a daily
document names it, the JSON file quotes it on a day other than the last two of a month, or the
generator quotes it daily.

Fault modes (--mode): proxy (407 until the configured Basic credentials come; CONNECT opens a
tunnel, to --tunnel-to when given, once they have come), status404,
status500, daily404 (404 for daily documents only), truncated (the body is cut short), hang
(accepts and never answers), redirect (every document moves to another URL of this server, same
scheme and host), html (a challenge page instead of XML), endless (a 200 answer without a length that never ends), huge
(a 200 answer of --huge-size bytes, announced in Content-Length), drip (a daily document sent one
byte every half second), baddate (dynamic documents whose record carries a date that is not a
date), errordoc (every document is the service's "Error in parameters" answer, status 200).

Faults of the line (--mode): status403 (the service's protection refuses with a challenge page),
status429 (too many requests, with Retry-After: --retry-after seconds), redirect-away (every
document moves to the same server under another host name, "localhost"), redirect-down (every
document moves to a plain http URL of this host). --gzip compresses every document answer and
says so in Content-Encoding, whether the client asked for it or not. --tls-cert and --tls-key
(PEM files) make the service answer https.

--redate gives every daily request the document of one date, as a broken cache or anyone on the
plain-http path could. --delay makes every document answer wait, so that a test can hold a program in mid-download.
With --answer-first N, the hang and drip modes answer the first N document requests normally.

The first line on standard output is "PORT <n>". GET /__requests lists the document requests
received so far, one per line; GET /__reset forgets them.
"""

import argparse
import base64
import select
import datetime
import gzip
import json
import math
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer

# Currencies of the generator: service id, ISO number, letter code, nominal, base value, monthly,
# name as the service writes it.
CURRENCIES = [
    ("R01010", "036", "AUD", 1, 59.065, False, "Австралийский доллар"),
    ("R01020", "031", "AZM", 1, 54.87, True, "Азербайджанский манат"),
    ("R01035", "826", "GBP", 1, 112.57, False, "Фунт стерлингов Соединенного королевства"),
    ("R01090", "974", "BYR", 1, 28.48, False, "Белорусский рубль"),
    ("R01215", "208", "DKK", 10, 132.5, False, "Датских крон"),
    ("R01235", "840", "USD", 1, 92.36, False, "Доллар США"),
    ("R01239", "978", "EUR", 1, 97.77, False, "Евро"),
    ("R01270", "356", "INR", 100, 110.9, True, "Индийских рупий"),
    ("R01335", "398", "KZT", 100, 19.67, False, "Казахстанских тенге"),
    ("R01350", "124", "CAD", 1, 66.73, False, "Канадский доллар"),
    ("R01375", "156", "CNY", 1, 12.61, True, "Китайский юань"),
    ("R01535", "578", "NOK", 10, 82.44, False, "Норвежских крон"),
    ("R01589", "960", "XDR", 1, 121.6, False, "СДР (специальные права заимствования)"),
    ("R01625", "702", "SGD", 1, 67.42, False, "Сингапурский доллар"),
    ("R01700", "792", "TRY", 10, 32.47, False, "Турецких лир"),
    ("R01720", "980", "UAH", 10, 25.48, False, "Украинских гривен"),
    ("R01770", "752", "SEK", 10, 83.94, False, "Шведских крон"),
    ("R01775", "756", "CHF", 1, 101.56, False, "Швейцарский франк"),
    ("R01820", "392", "JPY", 100, 61.43, False, "Японских иен"),
]

DECLARATION = '<?xml version="1.0" encoding="windows-1251"?>'
ERROR_DOCUMENT = DECLARATION + "\r\n<ValCurs>\r\n    Error in parameters\r\n</ValCurs>\r\n"
BAD_DATE_DOCUMENT = (DECLARATION + '<ValCurs ID="R01235" name="Foreign Currency Market Dynamic">'
                     '<Record Date="31.02.2007" Id="R01235"><Nominal>1</Nominal><Value>26,1234</Value></Record>'
                     '</ValCurs>')
CHALLENGE_PAGE = "<html><head><title>Проверка</title></head><body><p>Подождите...</p></body></html>"

# The bank's calendar: it sets the rates on a working day, under the next day's date, and
# publishes them at about half past three Moscow time.
PUBLICATION_TIME = datetime.time(15, 30)


def working_day(date):
    """True when the bank sets rates on this day: not at weekends, on 31 December or on the New
    Year holidays of 1 to 8 January."""
    if date.weekday() >= 5:
        return False
    if date.month == 12 and date.day == 31:
        return False
    return not (date.month == 1 and date.day <= 8)


def quotation_day(date):
    """True when the bank's daily quotation carries this date."""
    return working_day(date - datetime.timedelta(days=1))


def published(date, now):
    """True when a quotation dated `date` is out at the Moscow time `now` (None: always)."""
    if now is None:
        return True
    if date <= now.date():
        return True
    return date == now.date() + datetime.timedelta(days=1) and now.time() >= PUBLICATION_TIME


def parse_now(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M")


def service_date(date):
    return date.strftime("%d.%m.%Y")


def parse_request_date(text):
    day, month, year = (int(part) for part in text.split("/"))
    return datetime.date(year, month, day)


def decimal_comma(value):
    return ("%.4f" % value).replace(".", ",")


class Quotations:
    """Which currency is quoted on which date, with its nominal and value text."""

    def __init__(self, rates_file, documents=()):
        self.table = None
        self.now = None  # Moscow time of the bank's publications; None: all are out
        self.unlisted = set()  # generator currencies the service no longer quotes
        self.redate = None  # the date every daily document carries, whatever was asked
        self.documents = {}  # date -> bytes of a real daily document
        self.document_quotes = {}  # date -> {id: (nominal, value)}
        for path in documents:
            date, data, quotes = read_daily_document(path)
            self.documents[date] = data
            self.document_quotes[date] = {cid: (q[0], q[1]) for cid, q in quotes.items()}
        if rates_file:
            with open(rates_file, encoding="utf-8") as handle:
                raw = json.load(handle)
            self.table = {}
            for date_text, entries in raw.items():
                date = datetime.datetime.strptime(date_text, "%d.%m.%Y").date()
                self.table[date] = {cid: (None if pair[0] is None else str(pair[0]), str(pair[1]))
                                    for cid, pair in entries.items()}

    @staticmethod
    def _generated(currency, date):
        cid, _num, _code, nominal, base, monthly, _name = currency
        if monthly:
            if (date + datetime.timedelta(days=1)).month == date.month:
                return None
        elif not quotation_day(date):
            return None
        wave = math.sin(date.toordinal() / 37.0 + int(cid[1:])) * 0.05
        return str(nominal), decimal_comma(base * nominal * (1.0 + wave))

    def on(self, date):
        """The quotations dated exactly on this date, as far as published: {id: (nominal, value)}."""
        if not published(date, self.now):
            return {}
        if self.table is not None or self.documents:
            quotes = dict(self.document_quotes.get(date, {}))
            quotes.update((self.table or {}).get(date, {}))
            return quotes
        quotes = {}
        for currency in CURRENCIES:
            if currency[0] in self.unlisted:
                continue
            quote = self._generated(currency, date)
            if quote:
                quotes[currency[0]] = quote
        return quotes

    def daily_ids(self):
        """The identifiers quoted daily: those of the real documents and the JSON file, or else
        the generator's daily ones."""
        ids = {cid for quotes in self.document_quotes.values() for cid in quotes}
        # A currency of the JSON file quoted only on the last two days of months is a monthly one.
        ids |= {cid for date, quotes in (self.table or {}).items() for cid in quotes
                if (date + datetime.timedelta(days=2)).month == date.month}
        if self.table is None and not self.documents:
            ids |= {c[0] for c in CURRENCIES if not c[5]}
        return ids

    def quoted_ids(self):
        """Every identifier of the real documents and the JSON file."""
        ids = {cid for quotes in self.document_quotes.values() for cid in quotes}
        return ids | {cid for quotes in (self.table or {}).values() for cid in quotes}

    def daily_date(self, date):
        """The date of the document the service gives for a daily request of `date`: the last
        quotation on or before it that is out."""
        if self.now is not None:
            date = min(date, self.now.date() + datetime.timedelta(days=1))
        for back in range(0, 15):
            candidate = date - datetime.timedelta(days=back)
            if self.on(candidate):
                return candidate
        return date


def names():
    return {c[0]: c for c in CURRENCIES}


def read_daily_document(path):
    """The date, the bytes and the quotations of a real daily document: (date, bytes, {id: (nominal,
    value, num, code, name)})."""
    import xml.etree.ElementTree as ElementTree
    data = open(path, "rb").read()
    root = ElementTree.fromstring(data)
    date = datetime.datetime.strptime(root.get("Date"), "%d.%m.%Y").date()
    quotes = {}
    for valute in root.findall("Valute"):
        quotes[valute.get("ID")] = (valute.findtext("Nominal"), valute.findtext("Value"),
                                    valute.findtext("NumCode"), valute.findtext("CharCode"),
                                    valute.findtext("Name"))
    return date, data, quotes


def read_currency_codes(path):
    """The items of a TSV list in the form of currency-codes.tsv, in file order."""
    items = []
    with open(path, encoding="utf-8") as handle:
        header = handle.readline().rstrip("\n").split("\t")
        for line in handle:
            fields = dict(zip(header, line.rstrip("\n").split("\t")))
            if fields.get("ID"):
                items.append({key: ("" if value == "(empty)" else value) for key, value in fields.items()})
    return items


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def currency_list_document(items, daily_ids, monthly):
    """XML_valFull: the items quoted daily (monthly false) or the others (monthly true)."""
    parts = [DECLARATION, '<Valuta name="Foreign Currency Market Lib">']
    for item in sorted(items, key=lambda i: i["ID"]):
        if (item["ID"] in daily_ids) == monthly:
            continue
        parts.append('<Item ID="%s"><Name>%s</Name><EngName>%s</EngName><Nominal>%s</Nominal>'
                     '<ParentCode>%-10s</ParentCode><ISO_Num_Code>%s</ISO_Num_Code>'
                     '<ISO_Char_Code>%s</ISO_Char_Code></Item>'
                     % (item["ID"], escape(item.get("Name", "")), escape(item.get("EngName", "")),
                        item.get("Nominal", "1"), item.get("ParentCode", item["ID"]),
                        item.get("ISO_Num_Code", ""), item.get("ISO_Char_Code", "")))
    parts.append("</Valuta>")
    return "".join(parts)


def redated(quotations, date):
    """The date of the document a daily request gets: with --redate, that one date whatever was
    asked (a broken cache or someone on the path), else the service's own answer."""
    return quotations.redate or quotations.daily_date(date)


def daily_document(quotations, date):
    doc_date = redated(quotations, date)
    if doc_date in quotations.documents:
        return quotations.documents[doc_date]
    known = names()
    parts = [DECLARATION, '<ValCurs Date="%s" name="Foreign Currency Market">' % service_date(doc_date)]
    for cid, (nominal, value) in sorted(quotations.on(doc_date).items()):
        _, num, code, _, _, _, name = known.get(cid, (cid, "000", "XXX", 1, 0, False, cid))
        nominal_element = "" if nominal is None else "<Nominal>%s</Nominal>" % nominal
        parts.append('<Valute ID="%s"><NumCode>%s</NumCode><CharCode>%s</CharCode>%s'
                     '<Name>%s</Name><Value>%s</Value></Valute>' % (cid, num, code, nominal_element, name, value))
    parts.append("</ValCurs>")
    return "".join(parts)


def dynamic_document(quotations, first, last, cid):
    parts = [DECLARATION, '<ValCurs ID="%s" DateRange1="%s" DateRange2="%s" name="Foreign Currency Market Dynamic">'
             % (cid, service_date(first), service_date(last))]
    day = first
    while day <= last:
        quote = quotations.on(day).get(cid)
        if quote:
            nominal = "" if quote[0] is None else "<Nominal>%s</Nominal>" % quote[0]
            parts.append('<Record Date="%s" Id="%s">%s<Value>%s</Value></Record>'
                         % (service_date(day), cid, nominal, quote[1]))
        day += datetime.timedelta(days=1)
    parts.append("</ValCurs>")
    return "".join(parts)


def endless_chunk():
    """A piece of a daily document, repeated for as long as the client reads."""
    return ('<Valute ID="R01235"><NumCode>840</NumCode><CharCode>USD</CharCode><Nominal>1</Nominal>'
            '<Name>Доллар США</Name><Value>92,3600</Value></Valute>' * 256).encode("cp1251")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "RatesService/1.0"

    def log_message(self, *_args):
        pass

    def send_body(self, status, body, content_type="text/xml", extra=None):
        data = body.encode("cp1251") if isinstance(body, str) else body
        extra = dict(extra or {})
        if self.server.gzip and status == 200 and content_type == "text/xml":
            data = gzip.compress(data)
            extra["Content-Encoding"] = "gzip"
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for key, value in extra.items():
            self.send_header(key, value)
        self.end_headers()
        if self.server.mode == "truncated" and status == 200:
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(data)

    def send_endless(self):
        """A 200 answer without a length, ended only by the client's going away."""
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        chunk = endless_chunk()
        try:
            self.wfile.write((DECLARATION + '<ValCurs Date="06.03.2007" name="Foreign Currency Market">')
                             .encode("cp1251"))
            while True:
                self.wfile.write(chunk)
        except OSError:
            pass

    def send_huge(self):
        """A 200 answer of exactly --huge-size bytes, its length announced; with --gzip, those
        bytes compressed, so that only the decoded body is over a limit."""
        size = self.server.huge_size
        if self.server.gzip:
            chunk = endless_chunk()
            body = (chunk * (size // len(chunk) + 1))[:size]
            return self.send_body(200, body)
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        chunk = endless_chunk()
        try:
            sent = 0
            while sent < size:
                piece = chunk[: size - sent]
                self.wfile.write(piece)
                sent += len(piece)
        except OSError:
            self.close_connection = True

    def send_drip(self, body):
        """A whole answer whose body comes one byte every half second."""
        data = body.encode("cp1251")
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            for index in range(len(data)):
                self.wfile.write(data[index:index + 1])
                self.wfile.flush()
                time.sleep(0.5)
        except OSError:
            self.close_connection = True

    def proxy_authorized(self):
        expected = base64.b64encode(("%s:%s" % (self.server.proxy_user, self.server.proxy_password))
                                    .encode("utf-8")).decode("ascii")
        return self.headers.get("Proxy-Authorization", "") == "Basic " + expected

    def do_CONNECT(self):
        if self.server.mode != "proxy":
            return self.send_body(405, "<html>Method Not Allowed</html>", "text/html")
        return tunnel(self)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path, query = url.path, urllib.parse.parse_qs(url.query, keep_blank_values=True)
        if path == "/__requests":
            with self.server.lock:
                listing = "".join(line + "\n" for line in self.server.requests)
            return self.send_body(200, listing, "text/plain")
        if path == "/__reset":
            with self.server.lock:
                self.server.requests.clear()
            return self.send_body(200, "", "text/plain")
        if path == "/__now":
            self.server.quotations.now = parse_now(query["at"][0])
            return self.send_body(200, "", "text/plain")

        with self.server.lock:
            self.server.requests.append(path + ("?" + url.query if url.query else ""))
            answered_before = len(self.server.requests) <= self.server.answer_first
        mode = self.server.mode
        time.sleep(self.server.delay)
        if mode in ("hang", "drip") and answered_before:
            mode = "normal"
        if mode == "hang":
            while True:
                time.sleep(3600)
        if mode == "proxy" and not self.proxy_authorized():
            return self.send_body(407, "<html>Proxy Authentication Required</html>", "text/html",
                                  {"Proxy-Authenticate": 'Basic realm="kovrida"'})
        if line_fault(self, mode, path, self.path):
            return None
        if mode == "status404":
            return self.send_body(404, "<html>Not Found</html>", "text/html")
        if mode == "daily404" and path == "/scripts/XML_daily.asp":
            return self.send_body(404, "<html>Not Found</html>", "text/html")
        if mode == "status500":
            return self.send_body(500, "<html>Internal Server Error</html>", "text/html")
        if mode == "redirect" and not path.startswith("/moved/"):
            location = "%s://127.0.0.1:%d/moved%s" % (self.server.scheme, self.server.server_port, self.path if
                                                          self.path.startswith("/") else
                                                          path + ("?" + url.query if url.query else ""))
            return self.send_body(302, "", "text/html", {"Location": location})
        if path.startswith("/moved/"):
            path = path[len("/moved"):]
        if mode == "html":
            return self.send_body(200, CHALLENGE_PAGE, "text/html")
        if mode == "errordoc":
            return self.send_body(200, ERROR_DOCUMENT)
        if mode == "endless":
            return self.send_endless()
        if mode == "huge":
            return self.send_huge()
        if mode == "baddate" and path == "/scripts/XML_dynamic.asp":
            return self.send_body(200, BAD_DATE_DOCUMENT)
        if mode == "drip":
            return self.send_drip(daily_document(self.server.quotations, datetime.date(2007, 3, 6)))
        try:
            if path == "/scripts/XML_daily.asp":
                date = parse_request_date(query["date_req"][0])
                return self.send_body(200, daily_document(self.server.quotations, date))
            if path == "/scripts/XML_dynamic.asp":
                first = parse_request_date(query["date_req1"][0])
                last = parse_request_date(query["date_req2"][0])
                return self.send_body(200, dynamic_document(self.server.quotations, first, last,
                                                            query["VAL_NM_RQ"][0]))
            if path == "/scripts/XML_valFull.asp":
                monthly = query["d"][0] == "1"
                return self.send_body(200, currency_list_document(self.server.currency_items,
                                                                  self.server.quotations.daily_ids(), monthly))
        except (KeyError, ValueError, IndexError):
            return self.send_body(200, ERROR_DOCUMENT)
        return self.send_body(404, "<html>Not Found</html>", "text/html")


def tunnel(handler):
    """CONNECT of the proxy mode: 407 until the credentials come, then a tunnel to --tunnel-to (or
    to the host asked), so that an https service is reached through the proxy."""
    if not handler.proxy_authorized():
        handler.send_body(407, "<html>Proxy Authentication Required</html>", "text/html",
                          {"Proxy-Authenticate": 'Basic realm="kovrida"'})
        return
    host, _, port = (handler.server.tunnel_to or handler.path).rpartition(":")
    try:
        upstream = socket.create_connection((host, int(port)), timeout=10)
    except OSError:
        handler.send_body(502, "<html>Bad Gateway</html>", "text/html")
        return
    handler.send_response(200, "Connection established")
    handler.end_headers()
    handler.close_connection = True
    client = handler.connection
    try:
        while True:
            readable, _, _ = select.select([client, upstream], [], [], 30)
            if not readable:
                break
            for source in readable:
                data = source.recv(65536)
                if not data:
                    return
                (upstream if source is client else client).sendall(data)
    except OSError:
        pass
    finally:
        upstream.close()


def line_fault(handler, mode, path, url):
    """Answers a document request with a fault of the line, or returns False to answer it."""
    if mode == "status403":
        handler.send_body(403, CHALLENGE_PAGE, "text/html")
        return True
    if mode == "status429":
        handler.send_body(429, "<html>Too Many Requests</html>", "text/html",
                          {"Retry-After": str(handler.server.retry_after)})
        return True
    if mode in ("redirect-away", "redirect-down") and not path.startswith("/moved/"):
        scheme = "http" if mode == "redirect-down" else handler.server.scheme
        host = "localhost" if mode == "redirect-away" else "127.0.0.1"
        location = "%s://%s:%d/moved%s" % (scheme, host, handler.server.server_port, url)
        handler.send_body(302, "", "text/html", {"Location": location})
        return True
    return False


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mode", default="normal",
                        choices=["normal", "proxy", "status404", "status500", "daily404", "truncated", "hang",
                                 "redirect", "html", "endless", "huge", "drip", "baddate", "errordoc",
                                 "status403", "status429", "redirect-away", "redirect-down"])
    parser.add_argument("--rates", help="JSON file: {\"dd.mm.yyyy\": {\"R01235\": [nominal, \"value\"]}}; "
                                        "a null nominal leaves the Nominal element out")
    parser.add_argument("--huge-size", type=int, default=50 * 1024 * 1024,
                        help="bytes of the answer in the huge mode")
    parser.add_argument("--daily-document", action="append", default=[],
                        help="a real daily document (windows-1251 XML) to serve for its date")
    parser.add_argument("--currency-codes", help="TSV in the form of currency-codes.tsv for XML_valFull")
    parser.add_argument("--delay", type=float, default=0.0,
                        help="seconds to wait before answering each document request")
    parser.add_argument("--answer-first", type=int, default=0,
                        help="document requests answered normally before the hang or drip begins")
    parser.add_argument("--now", type=parse_now,
                        help="Moscow time yyyy-mm-ddTHH:MM: only quotations published by then are known")
    parser.add_argument("--redate", type=lambda text: datetime.datetime.strptime(text, "%d.%m.%Y").date(),
                        help="dd.mm.yyyy: every daily request gets the document of this date")
    parser.add_argument("--unlisted", action="append", default=[],
                        help="a generator currency (service id) the service no longer quotes or lists")
    parser.add_argument("--retry-after", type=int, default=120,
                        help="seconds of the Retry-After header in the status429 mode")
    parser.add_argument("--gzip", action="store_true",
                        help="compress every document answer, asked for or not")
    parser.add_argument("--tls-cert", help="PEM certificate chain: the service answers https")
    parser.add_argument("--tls-key", help="PEM key of --tls-cert")
    parser.add_argument("--tunnel-to", help="host:port the proxy mode's CONNECT tunnels lead to")
    parser.add_argument("--proxy-user", default="user")
    parser.add_argument("--proxy-password", default="secret")
    args = parser.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    server.scheme = "http"
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        server.scheme = "https"
    server.retry_after = args.retry_after
    server.gzip = args.gzip
    server.tunnel_to = args.tunnel_to
    server.mode = args.mode
    server.delay = args.delay
    server.proxy_user = args.proxy_user
    server.proxy_password = args.proxy_password
    server.huge_size = args.huge_size
    server.quotations = Quotations(args.rates, args.daily_document)
    server.quotations.now = args.now
    server.quotations.unlisted = set(args.unlisted)
    server.quotations.redate = args.redate
    if args.currency_codes:
        server.currency_items = read_currency_codes(args.currency_codes)
    else:
        server.currency_items = [{"ID": c[0], "Name": c[6], "Nominal": str(c[3]), "ParentCode": c[0],
                                  "ISO_Num_Code": str(int(c[1])), "ISO_Char_Code": c[2]} for c in CURRENCIES
                                 if c[0] not in server.quotations.unlisted]
        # The service lists what it quotes: the currencies of the JSON file and real documents too.
        generated = {c[0] for c in CURRENCIES}
        server.currency_items += [{"ID": cid, "ParentCode": cid} for cid in sorted(server.quotations.quoted_ids())
                                  if cid not in generated]
    server.answer_first = args.answer_first
    server.requests = []
    server.lock = threading.Lock()
    print("PORT %d" % server.server_port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
