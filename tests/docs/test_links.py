"""Every relative link of the README, DEVELOPMENT.md, CHANGELOG.md and docs/
leads to a file of the source, and its #anchor to a heading there (as
GitHub makes anchors of headings)."""

import re

import pytest

from docs_support import DOCUMENTS, SOURCE

LINKED = DOCUMENTS + [SOURCE / "DEVELOPMENT.md", SOURCE / "CHANGELOG.md"]
LINK = re.compile(r"\]\(([^)\s]+)\)")


def anchor(heading):
    """GitHub's anchor of a heading: lower case, without punctuation, blanks as -."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def anchors(path):
    return {anchor(line.lstrip("#")) for line in path.read_text().splitlines() if re.match(r"#+ ", line)}


def links():
    for path in LINKED:
        for target in LINK.findall(path.read_text()):
            if not re.match(r"[a-z]+:", target):
                yield path, target


@pytest.mark.parametrize("path, target", list(links()), ids=lambda x: str(x).rsplit("/", 1)[-1])
def test_link_leads_to_a_file_and_heading(path, target):
    file, _, heading = target.partition("#")
    linked = (path.parent / file).resolve() if file else path
    assert linked.exists(), f"{path.name}: {target} leads nowhere"
    if heading:
        assert heading in anchors(linked), f"{path.name}: {target}: no such heading in {linked.name}"
