"""Every public name of the zivirozo module, and every public member of its
classes, says what it is: help() and the reference read these docstrings."""
import inspect

import zivirozo


def _public(names):
    return [name for name in names if not name.startswith("_")]


def _undocumented():
    missing = []
    for name in _public(dir(zivirozo)):
        value = getattr(zivirozo, name)
        if inspect.ismodule(value):
            continue
        if not (getattr(value, "__doc__", None) or "").strip():
            missing.append(name)
        if inspect.isclass(value) and value.__module__.startswith("zivirozo"):
            for member in _public(vars(value)):
                attribute = vars(value)[member]
                if not callable(attribute) and not isinstance(attribute, property) and \
                        not inspect.isdatadescriptor(attribute):
                    continue
                doc = getattr(attribute, "__doc__", None) or ""
                if not doc.strip():
                    missing.append(f"{name}.{member}")
    return missing


def test_every_public_name_has_a_docstring():
    assert _undocumented() == []


def test_the_check_sees_a_name_without_one():
    def bare():
        pass

    zivirozo.docstring_probe = bare
    try:
        assert "docstring_probe" in _undocumented()
    finally:
        del zivirozo.docstring_probe
