"""The type stubs name what the package has, no more and no less, and help()
documents every public function, class and attribute."""

import ast
import gzip
import inspect
import pydoc
from pathlib import Path

import zivirozo
from conftest import make_log


def stub():
    path = Path(zivirozo.__file__).with_name("__init__.pyi")
    return ast.parse(path.read_text())


def stub_names(body):
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names


def test_the_stubs_name_the_package_and_its_classes():
    tree = stub()
    assert stub_names(tree.body) >= set(zivirozo.__all__) | {"__version__"}
    for cls in (zivirozo.Event, zivirozo.Reader):
        [node] = [n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == cls.__name__]
        public = {name for name in dir(cls) if not name.startswith("_")}
        assert stub_names(node.body) - {"__iter__", "__next__", "__enter__", "__exit__"} == public
    for name in zivirozo.__all__:
        function = getattr(zivirozo, name)
        if inspect.isfunction(function):
            [node] = [n for n in tree.body if isinstance(n, ast.FunctionDef) and n.name == name]
            stubbed = [a.arg for a in node.args.args + node.args.kwonlyargs]
            assert stubbed == list(inspect.signature(function).parameters), name


def literal_of(function):
    """The values of the Literal a stubbed function or property returns."""
    annotation = function.returns
    assert isinstance(annotation, ast.Subscript) and ast.unparse(annotation.value) == "Literal"
    return [ast.literal_eval(value) for value in annotation.slice.elts]


def test_the_stubbed_formats_are_those_a_reader_reports(generated, tmp_path):
    [reader] = [n for n in stub().body if isinstance(n, ast.ClassDef) and n.name == "Reader"]
    [format_stub] = [n for n in reader.body if isinstance(n, ast.FunctionDef) and n.name == "format"]
    stubbed = literal_of(format_stub)
    assert sorted(stubbed) == sorted(zivirozo._zivirozo.reader_formats())
    inputs = [generated["evtx"], generated["evt"], generated["records"], make_log(tmp_path / "export.xml", 50, 3)]
    bundle = tmp_path / "log.evtx.gz"
    bundle.write_bytes(gzip.compress(generated["evtx"].read_bytes()))
    inputs.append(bundle)
    reported = []
    for path in inputs:
        with zivirozo.read(path) as reader:
            reported.append(reader.format)
    assert sorted(reported) == sorted(stubbed)


def test_help_documents_every_public_name():
    for name in zivirozo.__all__:
        assert inspect.getdoc(getattr(zivirozo, name)), name
    for cls in (zivirozo.Event, zivirozo.Reader):
        for name in dir(cls):
            if not name.startswith("_"):
                assert inspect.getdoc(getattr(cls, name)), f"{cls.__name__}.{name}"
    text = pydoc.render_doc(zivirozo, renderer=pydoc.plaintext)
    assert "read(source, *, aliases=None, all=False" in text and "as_json" in text
    assert zivirozo.__version__.count(".") == 2


# The functions whose keyword arguments are the option table's, and the
# table's keywords each leaves out.
TABLE_KEYWORDS = [
    (zivirozo.read, ()),
    (zivirozo.summary, ("all",)),
    (zivirozo.to_pandas, ()),
]


def table_keywords(leave_out):
    return [row["keyword"] for row in zivirozo._zivirozo.option_table()
            if "keywords" in row["fronts"] and row["keyword"] not in leave_out]


def test_the_stubs_keywords_are_the_option_tables():
    stubs = {n.name: n for n in stub().body if isinstance(n, ast.FunctionDef)}
    for function, leave_out in TABLE_KEYWORDS:
        own = [p.name for p in inspect.signature(function).parameters.values()
               if p.kind is p.KEYWORD_ONLY]
        stubbed = [a.arg for a in stubs[function.__name__].args.kwonlyargs]
        assert [name for name in stubbed if name in own] == own
        table = table_keywords(leave_out)
        assert [name for name in stubbed if name in table] == table, function.__name__
        assert set(stubbed) - set(table) == {"name", "on_problem"} & set(stubbed)
    import zivirozo.dask

    for function in (zivirozo.dask.summary, zivirozo.dask.render, zivirozo.dask.read_events):
        keywords = list(inspect.signature(function).parameters)
        assert [k for k in keywords if k in table_keywords(())] == table_keywords(
            zivirozo.dask._NOT_ON_A_FLEET), function.__name__
