"""Grouper: one prepared plug-in, grouping requests in the protocol's JSON."""

import collections
import concurrent.futures
import itertools
import json
import threading

from . import _library, tablefile
from .errors import MissingExportError

Version = collections.namedtuple(
    "Version", "name description protocol_format major minor interface")

# group_many hands each thread this many requests at a time: enough that the
# cost of handing them over is small next to grouping them, few enough that
# the results come back in order without waiting long.
_REQUESTS_PER_TASK = 64
# Tasks in flight per thread, so that a slow one does not stop the others.
_TASKS_PER_THREAD = 4


# Made once: json.dumps with any option builds a new encoder on every call.
_JSON_ENCODER = json.JSONEncoder(ensure_ascii=False, check_circular=False)


def to_json(request):
    """A request as JSON text, non-ASCII characters as they are."""
    return _JSON_ENCODER.encode(request)


def _encode(text):
    # Lone surrogates stand for bytes that are not UTF-8 (as the
    # "surrogateescape" decoding of a file gives them); they go to the
    # library as those bytes, which it copies unchanged.
    return text.encode("utf-8", "surrogateescape")


def _decode(data):
    return data.decode("utf-8", "surrogateescape")


class Grouper:
    """The plug-in prepared with one set of reference tables.

    `refdata` is the directory of the six table files (default: the sample
    tables packed next to the library), `key` the table key (default:
    $HRG_TABLE_KEY, else the library's standard key), `library` the library
    file (default: $HRG_LIBRARY, else the copy installed with the package,
    else build/libhrg.so of the source tree).

    The library holds one processor per process: every Grouper of a process
    shares it. A Grouper asking for other tables or another key than the
    first one raises ProcessorInUseError; group with those in another
    process. Raises ReferenceDataError when the tables cannot be used, with
    the library's message.

    All methods may be called from many threads at once.
    """

    def __init__(self, refdata=None, key=None, library=None):
        self._library, self.refdata = _library.prepared_library(library, refdata, key)
        self.library = self._library.path
        self._schema = None
        self._hrg_texts = None

    def group_json(self, text):
        """The plug-in's response to one request text, exactly."""
        return _decode(self._library.call_whole(self._library.process, _encode(text)))

    def group(self, request):
        """The response to one request (a dict), as a dict."""
        return json.loads(self.group_json(to_json(request)))

    def explain(self, request):
        """The response to one request with the account of how every episode
        and the spell got their HRGs, in its "Explain" member."""
        export = self._library.explain
        if export is None:
            raise MissingExportError(
                f"explain() needs the export CS_Explain, which the hrg library "
                f"{self.library} does not have: use a library built with it")
        text = to_json(request)
        return json.loads(_decode(self._library.call_whole(export, _encode(text))))

    def group_many(self, requests, threads=None):
        """The responses to `requests`, in their order. A request given as a
        dict gets its response as a dict, one given as a JSON text its
        response text. `requests` is read as the responses are taken, a few
        hundred ahead.

        `threads` > 1 groups on that many threads: the library groups in
        parallel, since ctypes releases the GIL for each call, but every
        call also hands the GIL over, which costs about as much as grouping
        a small spell; so several threads pay only for requests that take
        far longer than that (tens of microseconds each). The default, None,
        is one thread.
        """
        if threads is None or threads == 1:
            return map(self._one, requests)
        if threads < 1:
            raise ValueError(f"threads must be at least 1, not {threads}")
        return self._in_threads(iter(requests), threads)

    def _one(self, request):
        return self.group_json(request) if isinstance(request, str) else self.group(request)

    def _batch(self, requests):
        return [self._one(request) for request in requests]

    def _in_threads(self, requests, threads):
        with concurrent.futures.ThreadPoolExecutor(threads, "hrg") as pool:
            pending = collections.deque()
            try:
                while True:
                    batch = list(itertools.islice(requests, _REQUESTS_PER_TASK))
                    if batch:
                        pending.append(pool.submit(self._batch, batch))
                    if pending and (not batch or len(pending) >= threads * _TASKS_PER_THREAD):
                        yield from pending.popleft().result()
                    elif not batch:
                        return
            finally:
                for task in pending:
                    task.cancel()

    def schema(self):
        """The schema document: every mode with its input and output fields."""
        return json.loads(self._schema_text())

    def _schema_text(self):
        # The schema changes only with a preparation, and a process prepares
        # once.
        if self._schema is None:
            self._schema = self._library.schema()
        return self._schema

    def hrg_texts(self):
        """{HRG: text} of every HRG in the tables' Code.csv.enc, read once
        with the table key in use: the texts of the CSV output's "HRG_Text"
        and "Spell_HRG_Text" columns. The library keeps only the texts of
        the HRGs it assigns on its own, so the file is read here."""
        if self._hrg_texts is None:
            self._hrg_texts = tablefile.hrg_texts(self.refdata / tablefile.CODE_TEXTS_FILE,
                                                  _library.table_key())
        return self._hrg_texts

    @property
    def version(self):
        """The plug-in's name, description, protocol format, major and minor
        version, and the version of its host interface."""
        lib = self._library
        return Version(lib.text("CS_PluginName"), lib.text("CS_Description"),
                       lib.text("CS_ProtocolFormat"), lib.number("CS_VersionMjr"),
                       lib.number("CS_VersionMnr"), lib.number("GetVersion"))

    def __repr__(self):
        return f"Grouper(refdata={str(self.refdata)!r}, library={str(self.library)!r})"


_shared = {}
_shared_lock = threading.Lock()


def shared_grouper(refdata=None, key=None, library=None):
    """The Grouper of this process for these arguments, made on first use
    and kept: hrg.pandas and the Dask workers prepare once per process."""
    arguments = (refdata and str(refdata), key, library and str(library))
    with _shared_lock:
        grouper = _shared.get(arguments)
        if grouper is None:
            grouper = _shared[arguments] = Grouper(refdata, key, library)
        return grouper
