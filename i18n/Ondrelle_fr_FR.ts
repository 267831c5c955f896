<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AboutDialog</name>
    <message>
        <location filename="../qml/AboutDialog.qml" line="+8"/>
        <source>About Ondrelle</source>
        <translation>À propos d&apos;Ondrelle</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Ondrelle</source>
        <translation>Ondrelle</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Audio Loop Extraction Utility</source>
        <translation>Utilitaire d&apos;extraction de boucles audio</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>A lightweight tool to identify and extract short, loopable samples from audio files.</source>
        <translation>Un outil léger pour repérer et extraire de courts échantillons bouclables dans des fichiers audio.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Author:</source>
        <translation>Auteur&#xa0;:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Version:</source>
        <translation>Version&#xa0;:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>License:</source>
        <translation>Licence&#xa0;:</translation>
    </message>
</context>
<context>
    <name>AudioLoader</name>
    <message>
        <location filename="../src/core/data/AudioLoader.cpp" line="+88"/>
        <source>%1 cannot be opened: it is a folder, a pipe, a socket or a device, not a file.</source>
        <translation>%1 ne peut pas être ouvert&#xa0;: c&apos;est un dossier, un tube, une socket ou un périphérique, pas un fichier.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%1 is too long: it holds %2 frames, and at most %3 can be loaded.</source>
        <translation>%1 est trop long&#xa0;: il contient %2 trames, et %3 au plus peuvent être chargées.</translation>
    </message>
    <message>
        <location line="+72"/>
        <location line="+119"/>
        <source>%1 is too long: at most %2 frames can be loaded.</source>
        <translation>%1 est trop long&#xa0;: %2 trames au plus peuvent être chargées.</translation>
    </message>
    <message>
        <location line="-114"/>
        <location line="+122"/>
        <source>Not enough memory to load %1.</source>
        <translation>Mémoire insuffisante pour charger %1.</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>%1 could not be decoded.</source>
        <translation>%1 n&apos;a pas pu être décodé.</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>%1 holds no audio.</source>
        <translation>%1 ne contient aucun son.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 is truncated: its header announces %2 frames, but only %3 could be decoded.</source>
        <translation>%1 est tronqué&#xa0;: son en-tête annonce %2 trames, mais seules %3 ont pu être décodées.</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>Could not open %1: %2</source>
        <translation>Impossible d&apos;ouvrir %1&#xa0;: %2</translation>
    </message>
</context>
<context>
    <name>AudioView</name>
    <message>
        <location filename="../src/views/AudioView.cpp" line="+420"/>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
</context>
<context>
    <name>ColorSettingRow</name>
    <message>
        <location filename="../qml/ColorSettingRow.qml" line="+11"/>
        <source>Color Setting...</source>
        <translation>Réglage de couleur...</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <location filename="../qml/ConfirmDialog.qml" line="+48"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>ConfirmingFileDialog</name>
    <message>
        <location filename="../src/app/ConfirmingFileDialog.cpp" line="+48"/>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 existe déjà.
Voulez-vous le remplacer&#xa0;?</translation>
    </message>
</context>
<context>
    <name>ErrorDialog</name>
    <message>
        <location filename="../qml/ErrorDialog.qml" line="+9"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ExportFormats</name>
    <message>
        <location filename="../src/export/ExportFormats.cpp" line="+29"/>
        <source>WAV (32-bit float)</source>
        <translation>WAV (32 bits flottants)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>WAV (24-bit)</source>
        <translation>WAV (24 bits)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>WAV (16-bit)</source>
        <translation>WAV (16 bits)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>FLAC (24-bit)</source>
        <translation>FLAC (24 bits)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>FLAC (16-bit)</source>
        <translation>FLAC (16 bits)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>AIFF (24-bit)</source>
        <translation>AIFF (24 bits)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>AIFF (16-bit)</source>
        <translation>AIFF (16 bits)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>MP3</source>
        <translation>MP3</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>OGG</source>
        <translation>OGG</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Same as the source</source>
        <translation>Identique à la source</translation>
    </message>
</context>
<context>
    <name>ExportWindow</name>
    <message>
        <location filename="../qml/ExportWindow.qml" line="+48"/>
        <source>These samples would be written to the same file:</source>
        <translation>Ces échantillons seraient écrits dans le même fichier&#xa0;:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: %2</source>
        <translation>%1&#xa0;: %2</translation>
    </message>
    <message>
        <location line="+62"/>
        <location line="+406"/>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <location line="-383"/>
        <location line="+391"/>
        <location line="+51"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location line="-424"/>
        <source>Success</source>
        <translation>Succès</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>One sample has been exported.</source>
        <translation>Un extrait a été exporté.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 samples have been exported.</source>
        <translation>%1 extraits ont été exportés.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Export Failed</source>
        <translation>Échec de l&apos;exportation</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Sample rate</source>
        <translation>Fréquence d&apos;échantillonnage</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Crossfade the loop seam</source>
        <translation>Fondu enchaîné à la jointure de la boucle</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>ms (off)</source>
        <translation>ms (désactivé)</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Filename template</source>
        <translation>Modèle de nom de fichier</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Placeholders: </source>
        <translation>Variables : </translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Reset to default</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Save as default</source>
        <translation>Enregistrer comme valeurs par défaut</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>no crossfade: starts too close to the beginning</source>
        <translation>sans fondu : commence trop près du début</translation>
    </message>
    <message>
        <location line="+96"/>
        <source>Select all</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Select unexported</source>
        <translation>Sélectionner les non exportés</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Output directory:</source>
        <translation>Dossier de sortie :</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Select...</source>
        <translation>Choisir...</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Select an output directory</source>
        <translation>Choisir un dossier de sortie</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Existing Files</source>
        <translation>Fichiers existants</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Some files already exist. Do you want to overwrite them?</source>
        <translation>Certains fichiers existent déjà. Voulez-vous les remplacer ?</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Overwrite</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>Export Status</source>
        <translation>État de l&apos;exportation</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="-269"/>
        <source>Files to write: %1 (updating…)</source>
        <translation>Fichiers à écrire&#xa0;: %1 (mise à jour…)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Files to write: %1</source>
        <translation>Fichiers à écrire&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>same file as another sample</source>
        <translation>même fichier qu’un autre échantillon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>exists: replaced only if you confirm</source>
        <translation>existe&#xa0;: remplacé seulement si vous confirmez</translation>
    </message>
    <message>
        <location line="-257"/>
        <source>Export Cancelled</source>
        <translation>Exportation annulée</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The export was cancelled. One sample had been exported.</source>
        <translation>L&apos;exportation a été annulée. Un extrait avait été exporté.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The export was cancelled. %1 samples had been exported.</source>
        <translation>L&apos;exportation a été annulée. %1 extraits avaient été exportés.</translation>
    </message>
    <message>
        <location line="+334"/>
        <source>Sample %1 of %2</source>
        <translation>Extrait %1 sur %2</translation>
    </message>
    <message>
        <location line="+84"/>
        <source>Export Running</source>
        <translation>Exportation en cours</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>An export is running. Do you want to stop it? The samples already exported are kept.</source>
        <translation>Une exportation est en cours. Voulez-vous l&apos;arrêter&#xa0;? Les extraits déjà exportés sont conservés.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Stop Export</source>
        <translation>Arrêter l&apos;exportation</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
</context>
<context>
    <name>IntegerButton</name>
    <message>
        <location filename="../qml/IntegerButton.qml" line="+26"/>
        <source>Integers only</source>
        <translation>Nombres entiers uniquement</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Allow decimals</source>
        <translation>Autoriser les décimales</translation>
    </message>
</context>
<context>
    <name>LoadingDialog</name>
    <message>
        <location filename="../qml/LoadingDialog.qml" line="+16"/>
        <source>Loading Audio</source>
        <translation>Chargement de l&apos;audio</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Analyzing audio file, please wait...</source>
        <translation>Analyse du fichier audio, veuillez patienter...</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <location filename="../qml/Main.qml" line="+38"/>
        <source>Ondrelle</source>
        <translation>Ondrelle</translation>
    </message>
    <message>
        <location line="+1"/>
        <source> (%1)</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <location line="+150"/>
        <source>Save Session</source>
        <translation>Enregistrer la session</translation>
    </message>
    <message>
        <location line="+212"/>
        <source>Loop</source>
        <translation>Boucle</translation>
    </message>
    <message>
        <location line="-220"/>
        <source>Import Audio File</source>
        <translation>Importer un fichier audio</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Audio files (*.wav *.mp3 *.flac *.ogg *.aac)</source>
        <translation>Fichiers audio (*.wav *.mp3 *.flac *.ogg *.aac)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>All files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+10"/>
        <source>Ondrelle Sessions (*.odr)</source>
        <translation>Sessions Ondrelle (*.odr)</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>Open Session</source>
        <translation>Ouvrir une session</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+31"/>
        <source>Unsaved Changes</source>
        <translation>Modifications non enregistrées</translation>
    </message>
    <message>
        <location line="-30"/>
        <source>You have unsaved changes. Do you really want to close this session?</source>
        <translation>Certaines modifications ne sont pas enregistrées. Voulez-vous vraiment fermer cette session&#xa0;?</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+12"/>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <location line="-13"/>
        <source>Discard</source>
        <translation>Ne pas enregistrer</translation>
    </message>
    <message>
        <location line="+81"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location line="-71"/>
        <source>Unsaved Sessions</source>
        <translation>Sessions non enregistrées</translation>
    </message>
    <message>
        <location line="-73"/>
        <source>%1 no longer exists; it was removed from the recent files.</source>
        <translation>%1 n&apos;existe plus&#xa0;; il a été retiré des fichiers récents.</translation>
    </message>
    <message>
        <location line="+74"/>
        <source>You have unsaved sessions. Do you really want to quit the application?</source>
        <translation>Certaines sessions ne sont pas enregistrées. Voulez-vous vraiment quitter l&apos;application&#xa0;?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Quit Application</source>
        <translation>Quitter l&apos;application</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>The current session has unsaved changes. Opening this session file will replace everything.</source>
        <translation>La session en cours contient des modifications non enregistrées. Ouvrir ce fichier de session remplacera tout son contenu.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The current session has unsaved changes. Importing a new audio file will replace the current data.</source>
        <translation>La session en cours contient des modifications non enregistrées. Importer un nouveau fichier audio remplacera les données actuelles.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>What would you like to do?</source>
        <translation>Que souhaitez-vous faire&#xa0;?</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Import in New Window</source>
        <translation>Importer dans une nouvelle fenêtre</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Overwrite Current</source>
        <translation>Remplacer la session en cours</translation>
    </message>
    <message>
        <location line="+126"/>
        <source>Loop [L]</source>
        <translation>Boucle [L]</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Play</source>
        <translation>Lecture</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Play [Space]</source>
        <translation>Lecture [Espace]</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Pause [Space]</source>
        <translation>Pause [Espace]</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>%1 BPM</source>
        <translation>%1 BPM</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Zoom out</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Zoom in</source>
        <translation>Zoom avant</translation>
    </message>
</context>
<context>
    <name>MainActions</name>
    <message>
        <location filename="../qml/MainActions.qml" line="+58"/>
        <source>New Session</source>
        <translation>Nouvelle session</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Import audio...</source>
        <translation>Importer un fichier audio...</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Preferences...</source>
        <translation>Préférences...</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Close Session</source>
        <translation>Fermer la session</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Save Session</source>
        <translation>Enregistrer la session</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Save Session As...</source>
        <translation>Enregistrer la session sous...</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Open Session...</source>
        <translation>Ouvrir une session...</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Export...</source>
        <translation>Exporter...</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Zoom In</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Zoom Out</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Fit Whole File</source>
        <translation>Afficher tout le fichier</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Go to start</source>
        <translation>Aller au début</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Go to end</source>
        <translation>Aller à la fin</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Go to selected sample</source>
        <translation>Aller à l&apos;extrait sélectionné</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Go to playhead</source>
        <translation>Aller à la tête de lecture</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Play / Pause</source>
        <translation>Lecture / Pause</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Step Back</source>
        <translation>Petit pas en arrière</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Step Forward</source>
        <translation>Petit pas en avant</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Long Step Back</source>
        <translation>Grand pas en arrière</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Long Step Forward</source>
        <translation>Grand pas en avant</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Loop</source>
        <translation>Boucle</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Find Loops</source>
        <translation>Trouver des boucles</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>&amp;About</source>
        <translation>À &amp;propos</translation>
    </message>
</context>
<context>
    <name>MainMenuBar</name>
    <message>
        <location filename="../qml/MainMenuBar.qml" line="+89"/>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Open Recent</source>
        <translation>Fichiers récents</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>&amp;Edit</source>
        <translation>&amp;Édition</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Playback</source>
        <translation>&amp;Lecture</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>&amp;Sample</source>
        <translation>&amp;Extrait</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>&amp;Help</source>
        <translation>Ai&amp;de</translation>
    </message>
</context>
<context>
    <name>MusicGrid</name>
    <message>
        <location filename="../src/viewport/MusicGrid.cpp" line="+110"/>
        <source>No steady beat found</source>
        <translation>Aucune pulsation régulière trouvée</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Finding the beat…</source>
        <translation>Recherche de la pulsation…</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Still finding the beat: try Find Loops again in a moment</source>
        <translation>Pulsation encore en recherche&#xa0;: relancez «&#xa0;Trouver des boucles&#xa0;» dans un instant</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No steady beat found: there are no loops to find</source>
        <translation>Aucune pulsation régulière trouvée&#xa0;: pas de boucles à chercher</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Finding loops…</source>
        <translation>Recherche de boucles…</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>1 loop found</source>
        <translation>1 boucle trouvée</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>%1 loops found</source>
        <translation>%1 boucles trouvées</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>No loops found</source>
        <translation>Aucune boucle trouvée</translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="+28"/>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <location line="+18"/>
        <location line="+272"/>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <location line="-248"/>
        <source>Interaction</source>
        <translation>Interaction</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Zoom centered on</source>
        <translation>Zoom centré sur</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Mouse</source>
        <translation>Souris</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Center</source>
        <translation>Centre</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Head</source>
        <translation>Tête de lecture</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Focus on a sample when selected</source>
        <translation>Afficher un extrait dès qu&apos;il est sélectionné</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Snap regions to the beat grid</source>
        <translation>Aimanter les extraits à la grille des temps</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Waveform color match the system theme</source>
        <translation>Couleur de la forme d&apos;onde selon le thème du système</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Waveform color…</source>
        <translation>Couleur de la forme d&apos;onde…</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Sample waveform color match the system theme</source>
        <translation>Couleur de la forme d&apos;onde des extraits selon le thème du système</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Sample tail color…</source>
        <translation>Couleur de la traîne des extraits…</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Sample tail length</source>
        <translation>Longueur de la traîne des extraits</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Export</source>
        <translation>Exportation</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Filename template</source>
        <translation>Modèle de nom de fichier</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Placeholders: </source>
        <translation>Variables : </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Sample rate (Hz)</source>
        <translation>Fréquence d&apos;échantillonnage (Hz)</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Ogg Vorbis quality</source>
        <translation>Qualité Ogg Vorbis</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Write loop points and tempo into exported files</source>
        <translation>Écrire les points de boucle et le tempo dans les fichiers exportés</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Keep the source level</source>
        <translation>Garder le niveau de la source</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Dither 16-bit exports</source>
        <translation>Appliquer un dither aux exports 16 bits</translation>
    </message>
    <message>
        <location line="-140"/>
        <source>Time display</source>
        <translation>Affichage du temps</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Minutes:seconds.milliseconds</source>
        <translation>Minutes:secondes.millisecondes</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Minutes:seconds.frames</source>
        <translation>Minutes:secondes.trames</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Bars.beats</source>
        <translation>Mesures.temps</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Bars and beats where the music has a steady beat, minutes and seconds elsewhere</source>
        <translation>Mesures et temps là où la musique a un tempo régulier, minutes et secondes ailleurs</translation>
    </message>
</context>
<context>
    <name>Sample</name>
    <message numerus="yes">
        <location filename="../src/samples/Sample.cpp" line="+417"/>
        <source>%n beat(s)</source>
        <translation>
            <numerusform>%n temps</numerusform>
            <numerusform>%n temps</numerusform>
        </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 beat</source>
        <comment>a fraction of one beat, such as 1/2</comment>
        <translation>%1 temps</translation>
    </message>
</context>
<context>
    <name>SampleHistory</name>
    <message>
        <location filename="../src/samples/SampleHistory.cpp" line="+66"/>
        <source>Undo %1</source>
        <translation>Annuler %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Undo</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Redo %1</source>
        <translation>Rétablir %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Redo</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <location line="+332"/>
        <location line="+51"/>
        <source>Edit %1</source>
        <translation>la modification de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="-51"/>
        <source>Edit Samples</source>
        <translation>la modification des extraits</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Add %1</source>
        <translation>l&apos;ajout de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Duplicate %1</source>
        <translation>la copie de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Remove %1</source>
        <translation>la suppression de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Rename %1</source>
        <translation>le renommage de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Move %1</source>
        <translation>le déplacement de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Resize %1</source>
        <translation>le redimensionnement de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Change Beats of %1</source>
        <translation>le changement des temps de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Change BPM of %1</source>
        <translation>le changement du BPM de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Change Samples per Minute of %1</source>
        <translation>le changement des extraits par minute de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Change Duration Mode of %1</source>
        <translation>le changement du mode de durée de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Integer BPM for %1</source>
        <translation>le BPM entier pour «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Decimal BPM for %1</source>
        <translation>le BPM décimal pour «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Integer Samples per Minute for %1</source>
        <translation>les extraits par minute entiers pour «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Decimal Samples per Minute for %1</source>
        <translation>les extraits par minute décimaux pour «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Lock Start of %1</source>
        <translation>le verrouillage du début de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Unlock Start of %1</source>
        <translation>le déverrouillage du début de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Lock End of %1</source>
        <translation>le verrouillage de la fin de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Unlock End of %1</source>
        <translation>le déverrouillage de la fin de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Lock Duration of %1</source>
        <translation>le verrouillage de la durée de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Unlock Duration of %1</source>
        <translation>le déverrouillage de la durée de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Tick %1 for Export</source>
        <translation>le choix de «&#xa0;%1&#xa0;» pour l&apos;exportation</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Untick %1 for Export</source>
        <translation>le retrait de «&#xa0;%1&#xa0;» de l&apos;exportation</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Tick All for Export</source>
        <translation>le choix de tous les extraits pour l&apos;exportation</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Untick All for Export</source>
        <translation>le retrait de tous les extraits de l&apos;exportation</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Tick Unexported for Export</source>
        <translation>le choix des extraits non exportés pour l&apos;exportation</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Untick Unexported for Export</source>
        <translation>le retrait des extraits non exportés de l&apos;exportation</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Estimate Tempo of %1</source>
        <translation>l&apos;estimation du tempo de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Find Loops</source>
        <translation>Trouver des boucles</translation>
    </message>
</context>
<context>
    <name>SampleListModel</name>
    <message>
        <location filename="../src/samples/SampleListModel.cpp" line="+263"/>
        <location line="+5"/>
        <source>Sample %1</source>
        <translation>Extrait %1</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Loop %1</source>
        <translation>Boucle %1</translation>
    </message>
    <message>
        <location line="+44"/>
        <source> (copy)</source>
        <translation> (copie)</translation>
    </message>
</context>
<context>
    <name>SampleListWidget</name>
    <message>
        <location filename="../qml/SampleListWidget.qml" line="+25"/>
        <source>Add sample</source>
        <translation>Ajouter un extrait</translation>
    </message>
    <message>
        <location line="+157"/>
        <source>%1 Samples per Minute</source>
        <translation>%1 extraits par minute</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Duration: %1</source>
        <translation>Durée : %1</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Focus</source>
        <translation>Afficher</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Add a sample</source>
        <translation>Ajouter un extrait</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Duplicate</source>
        <translation>Dupliquer</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <location line="-224"/>
        <source>Duplicate sample</source>
        <translation>Dupliquer l&apos;extrait</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Remove sample</source>
        <translation>Supprimer l&apos;extrait</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Rename sample</source>
        <translation>Renommer l&apos;extrait</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>not exported</source>
        <translation>non exporté</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>This sample has not been exported yet, or has changed since its export</source>
        <translation>Cet extrait n&apos;a pas encore été exporté, ou a changé depuis son export</translation>
    </message>
</context>
<context>
    <name>SampleWidget</name>
    <message>
        <location filename="../qml/SampleWidget.qml" line="+136"/>
        <source>Locked</source>
        <translation>Verrouillé</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Unlocked</source>
        <translation>Déverrouillé</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Start</source>
        <translation>Début</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>End</source>
        <translation>Fin</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Mode:</source>
        <translation>Mode :</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Free</source>
        <translation>Libre</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Manual duration (unconstrained)</source>
        <translation>Durée saisie librement (sans contrainte)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Beats</source>
        <translation>Temps</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Duration as a multiple of the sample&apos;s beat duration</source>
        <translation>Durée multiple de la durée d&apos;un temps de l&apos;extrait</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+144"/>
        <location line="+98"/>
        <source>BPM</source>
        <translation>BPM</translation>
    </message>
    <message>
        <location line="-239"/>
        <source>Duration by adjusting BPM</source>
        <translation>Durée réglée par le BPM</translation>
    </message>
    <message>
        <location line="+25"/>
        <location line="+45"/>
        <location line="+102"/>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <location line="-85"/>
        <location line="+102"/>
        <source>Beats in Sample</source>
        <translation>Temps dans l&apos;extrait</translation>
    </message>
    <message>
        <location line="-87"/>
        <location line="+100"/>
        <source>Beats per Minute</source>
        <translation>Battements par minute</translation>
    </message>
    <message>
        <location line="-80"/>
        <location line="+99"/>
        <source>Samples per Minute</source>
        <translation>Extraits par minute</translation>
    </message>
    <message>
        <location line="-74"/>
        <location line="+98"/>
        <source>🔬 BPM</source>
        <translation>🔬 BPM</translation>
    </message>
    <message>
        <location line="-441"/>
        <source>the length is locked</source>
        <translation>la durée est verrouillée</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>whole samples per minute is on</source>
        <translation>le nombre entier d&apos;extraits par minute est activé</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>whole BPM is on</source>
        <translation>le BPM entier est activé</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 BPM: %2</source>
        <translation>%1 BPM : %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 samples per minute: %2</source>
        <translation>%1 extraits par minute : %2</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
</context>
<context>
    <name>SamplesExporter</name>
    <message>
        <location filename="../src/export/SamplesExporter.cpp" line="+252"/>
        <source>%1 files cannot be written at %2 Hz: choose another sample rate.</source>
        <translation>Les fichiers %1 ne peuvent pas être écrits à %2 Hz&#xa0;: choisissez une autre fréquence d&apos;échantillonnage.</translation>
    </message>
    <message>
        <location filename="../src/export/FileNameTemplate.cpp" line="+68"/>
        <source>Sample name</source>
        <translation>Nom de l&apos;échantillon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>BPM</source>
        <translation>BPM</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Integer BPM</source>
        <translation>BPM entier</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Input file name (without extension)</source>
        <translation>Nom du fichier d&apos;entrée (sans extension)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sample rate</source>
        <translation>Fréquence d&apos;échantillonnage</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Duration (minutes, seconds and frames within the second)</source>
        <translation>Durée (minutes, secondes et trames dans la seconde)</translation>
    </message>
    <message>
        <location filename="../src/export/SamplesExporter.cpp" line="-6"/>
        <source>No sample selected</source>
        <translation>Pas d&apos;échantillon sélectionné</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Several samples would be written to the same file %1: %2</source>
        <translation>Plusieurs échantillons seraient écrits dans le même fichier %1&#xa0;: %2</translation>
    </message>
    <message>
        <location line="-14"/>
        <location line="+131"/>
        <location line="+93"/>
        <source>Not enough memory to export %1</source>
        <translation>Pas assez de mémoire pour exporter %1</translation>
    </message>
    <message>
        <location line="-221"/>
        <source>The filename template &quot;%1&quot; gives %2 an empty file name.</source>
        <translation>Le modèle de nom de fichier « %1 » donne à %2 un nom de fichier vide.</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>%1 cannot be exported in this format: its file would take %2, more than the %3 the format can hold.</source>
        <translation>%1 ne peut pas être exporté dans ce format : son fichier occuperait %2, plus que les %3 que le format peut contenir.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Not enough free space to export %1: the files up to it take %2, and the export folder has %3 free.</source>
        <translation>Pas assez d’espace libre pour exporter %1 : les fichiers jusqu’à celui-ci occupent %2, et le dossier d’export n’a que %3 de libre.</translation>
    </message>
    <message>
        <location line="+160"/>
        <source>Failed to write file: %1</source>
        <translation>Impossible d&apos;écrire le fichier : %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Resampling failed: %1</source>
        <translation>Échec du rééchantillonnage : %1</translation>
    </message>
</context>
<context>
    <name>SessionManager</name>
    <message>
        <location filename="../src/session/SessionManager.cpp" line="+76"/>
        <source>New Session</source>
        <translation>Nouvelle session</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Invalid save path.</source>
        <translation>Chemin de sauvegarde invalide.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The selected path is a directory.</source>
        <translation>Le chemin sélectionné est un répertoire.</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+4"/>
        <source>Failed to commit file to disk.</source>
        <translation>Impossible d&apos;écrire le fichier sur le disque.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>%1 cannot be opened: it is a folder, a pipe, a socket or a device, not a file.</source>
        <translation>%1 ne peut pas être ouvert&#xa0;: c&apos;est un dossier, un tube, une socket ou un périphérique, pas un fichier.</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>%1 is too large to be a session file: at most %2 MB can be read.</source>
        <translation>%1 est trop gros pour être un fichier de session&#xa0;: %2 Mo au plus peuvent être lus.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Failed to open file.</source>
        <translation>Impossible d&apos;ouvrir le fichier.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Invalid session file.</source>
        <translation>Fichier de session invalide.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Audio file not found.</source>
        <translation>Fichier audio introuvable.</translation>
    </message>
    <message>
        <location line="-8"/>
        <source>%1 was saved by a newer version of Ondrelle (format %2)</source>
        <translation>%1 a été enregistré par une version plus récente d’Ondrelle (format %2)</translation>
    </message>
</context>
<context>
    <name>StartHint</name>
    <message>
        <location filename="../qml/StartHint.qml" line="+43"/>
        <source>Import audio (Ctrl+I) or drop a file here</source>
        <translation>Importez un fichier audio (Ctrl+I) ou déposez-en un ici</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Recent files</source>
        <translation>Fichiers récents</translation>
    </message>
</context>
</TS>
