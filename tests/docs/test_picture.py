"""The README's picture, docs/design.svg, is what the command below it draws."""

import filecmp

from docs_support import SOURCE, examples, run, scratch_folder


def picture_command():
    """The README's example that draws design.svg."""
    drawing = [e for e in examples(SOURCE / "README.md") if e.command.endswith("--svg design.svg")]
    assert len(drawing) == 1, "the README has one command that draws design.svg"
    return drawing[0].command


def test_the_committed_picture_is_what_the_command_draws(tmp_path):
    folder = scratch_folder(tmp_path)
    done = run(picture_command(), folder)
    assert done.returncode == 0, done.stderr
    assert filecmp.cmp(folder / "design.svg", SOURCE / "docs" / "design.svg", shallow=False), (
        "docs/design.svg differs from what the README's command draws: "
        "cmake --build build --target regenerate_docs_picture redraws it")


if __name__ == "__main__":
    # cmake --build build --target regenerate_docs_picture: redraws it.
    import shutil
    import tempfile
    import pathlib

    with tempfile.TemporaryDirectory() as folder:
        scratch = scratch_folder(pathlib.Path(folder))
        done = run(picture_command(), scratch)
        if done.returncode != 0:
            raise SystemExit(done.stderr)
        shutil.copyfile(scratch / "design.svg", SOURCE / "docs" / "design.svg")
