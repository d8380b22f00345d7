<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CLatix2D</name>
    <message>
        <source>Export BMP</source>
        <translation>Export BMP</translation>
    </message>
    <message>
        <source>Export XPM</source>
        <translation>Export XPM</translation>
    </message>
    <message>
        <source>Export PNG</source>
        <translation>Export PNG</translation>
    </message>
    <message>
        <source>Export SVG</source>
        <translation>Export SVG</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>Export PDF</translation>
    </message>
</context>
<context>
    <name>latix</name>
    <message>
        <source>file operations</source>
        <translation>file operations</translation>
    </message>
    <message>
        <source>3D Options</source>
        <translation>3D Options</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>EPU</source>
        <translation>EPU</translation>
    </message>
    <message>
        <source>STPU</source>
        <translation>STPU</translation>
    </message>
    <message>
        <source>Best fit</source>
        <translation>Best fit</translation>
    </message>
    <message>
        <source>Double field</source>
        <translation>Double field</translation>
    </message>
    <message>
        <source>Half field</source>
        <translation>Half field</translation>
    </message>
    <message>
        <source>2D view</source>
        <translation>2D view</translation>
    </message>
    <message>
        <source>3D view</source>
        <translation>3D view</translation>
    </message>
    <message>
        <source>Find molecule (FM)</source>
        <translation>Finde Molekül (FM)</translation>
    </message>
    <message>
        <source>Find cell (FZ)</source>
        <translation>Finde Zelle (FZ)</translation>
    </message>
    <message>
        <source>Generate cell (GNZL)</source>
        <translation>Generiere zelle (GNZL)</translation>
    </message>
    <message>
        <source>Next entry (LCFF)</source>
        <translation>Nächster Entry (LCFF)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Load ...</source>
        <translation>Laden ...</translation>
    </message>
    <message>
        <source>Save ...</source>
        <translation>Speichern ...</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Export</translation>
    </message>
    <message>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <source>XPM</source>
        <translation>XPM</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>SVG</source>
        <translation>SVG</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Print ...</source>
        <translation>Drucken ...</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>Buffered drawing</source>
        <translation>gepuffertes Malen</translation>
    </message>
    <message>
        <source>Black background</source>
        <translation>Hintergrund schwarz</translation>
    </message>
    <message>
        <source>&amp;3D Options</source>
        <translation>&amp;3D Optionen</translation>
    </message>
    <message>
        <source>Rotation 3D</source>
        <translation>Rotation 3D</translation>
    </message>
    <message>
        <source>Solid Mode</source>
        <translation>Solid Mode</translation>
    </message>
    <message>
        <source>Better Rendering</source>
        <translation>Better Rendering</translation>
    </message>
    <message>
        <source>Render pixmap</source>
        <translation>Render pixmap</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Marble</source>
        <translation>Marmor</translation>
    </message>
    <message>
        <source>Reset positions</source>
        <translation>Reset positions</translation>
    </message>
    <message>
        <source>Save as Postscript ...</source>
        <translation>Save as Postscript ...</translation>
    </message>
    <message>
        <source>Save as PNG ...</source>
        <translation>Save as PNG ...</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Sprache</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>&amp;Controls</source>
        <translation>&amp;Controls</translation>
    </message>
    <message>
        <source>Tool bar</source>
        <translation>Tool bar</translation>
    </message>
    <message>
        <source>Status bar</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>&amp;Window Styles</source>
        <translation>&amp;Window Styles</translation>
    </message>
    <message>
        <source>Windows Style</source>
        <translation>Windows Style</translation>
    </message>
    <message>
        <source>Motif Style</source>
        <translation>Motif Style</translation>
    </message>
    <message>
        <source>Platinum Style</source>
        <translation>Platinum Style</translation>
    </message>
    <message>
        <source>Wood Style</source>
        <translation>Wood Style</translation>
    </message>
    <message>
        <source>Metal Style</source>
        <translation>Metal Style</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Info ...</source>
        <translation>&amp;Info ...</translation>
    </message>
    <message>
        <source>Export failed: %1</source>
        <translation>Export failed: %1</translation>
    </message>
    <message>
        <source>Press this button to load a new Latix file.

You can also run this command from the menu.</source>
        <translation>Drücke diese Taste um eine neue Latix Datei zu laden.

Sie können auch dieses Kommando aus dem Menü aktivieren.</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>3D view disabled: %1</source>
        <translation>3D view disabled: %1</translation>
    </message>
    <message>
        <source>Save the changes?</source>
        <translation>Save the changes?</translation>
    </message>
    <message>
        <source>Latix files (*.lxf);;All files (*)</source>
        <translation>Latix files (*.lxf);;All files (*)</translation>
    </message>
    <message>
        <source>Replace the structures in memory?</source>
        <translation>Replace the structures in memory?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Structure files (*.cif *.ins *.res *.lxf);;CIF files (*.cif);;SHELX files (*.ins *.res);;Latix files (*.lxf);;All files (*)</source>
        <translation>Structure files (*.cif *.ins *.res *.lxf);;CIF files (*.cif);;SHELX files (*.ins *.res);;Latix files (*.lxf);;All files (*)</translation>
    </message>
    <message>
        <source>Save as Postscript</source>
        <translation>Save as Postscript</translation>
    </message>
    <message>
        <source>Save as PNG</source>
        <translation>Save as PNG</translation>
    </message>
    <message>
        <source>Width (pixels):</source>
        <translation>Width (pixels):</translation>
    </message>
    <message>
        <source>Height (pixels):</source>
        <translation>Height (pixels):</translation>
    </message>
    <message>
        <source>About LATIX</source>
        <translation>About LATIX</translation>
    </message>
</context>
</TS>