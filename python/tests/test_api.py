"""The type stubs name what the package has, no more and no less, and help()
documents every public function, class and attribute."""

import ast
import inspect
import pydoc
from pathlib import Path

import zivirozo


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


def test_help_documents_every_public_name():
    for name in zivirozo.__all__:
        assert inspect.getdoc(getattr(zivirozo, name)), name
    for cls in (zivirozo.Event, zivirozo.Reader):
        for name in dir(cls):
            if not name.startswith("_"):
                assert inspect.getdoc(getattr(cls, name)), f"{cls.__name__}.{name}"
    text = pydoc.render_doc(zivirozo, renderer=pydoc.plaintext)
    assert "read(source, *, all=False" in text and "as_json" in text
    assert zivirozo.__version__.count(".") == 2
