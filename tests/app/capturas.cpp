// Dibuja cada ventana con datos de muestra y la guarda como PNG en la carpeta indicada.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <cstdio>

#include "app/MDI.h"
#include "app/frmAcercaDe.h"
#include "app/frmAyuda.h"
#include "app/frmCerrando.h"
#include "app/frmDatosEmp.h"
#include "app/frmInicioMensaje.h"
#include "backup/frmRespaldos.h"
#include "batches/frmListaDDJJ.h"
#include "capture/frmControl.h"
#include "data/general.h"
#include "history/frmHistorial.h"
#include "import/frmImporta.h"
#include "output/FrmRutaXml.h"
#include "output/Generacion.h"
#include "parcel/CapturaParcela.h"
#include "supervision/SegundaCarga.h"
#include "supervision/Trabajo.h"
#include "supervision/frmEstadisticas.h"
#include "supervision/frmVerificacion.h"
#include "support/Entorno.h"

namespace {

// Output folder, set once in main before the first guardar. The FrmRutaXml block in main has a
// local variable with the same name; guardar still uses this one.
QString destino;

// Leaves the window visible, so callers hide it or let it go out of scope before the next picture.
// A failed save ends the whole run with code 1.
void guardar(QWidget* w, const QString& nombre) {
    w->show();
    // Several rounds are needed because handling one event can post others, such as a layout
    // change that then asks for a repaint; grabbing too early could catch a half-arranged window.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    const QString ruta = QDir(destino).filePath(nombre + QStringLiteral(".png"));
    // Con paleta de 256 colores las imágenes de ventanas pesan mucho menos y se ven igual.
    QImage imagen = w->grab().toImage().convertToFormat(QImage::Format_Indexed8,
                                                        Qt::ThresholdDither | Qt::AvoidDither);
    // Qt's PNG quality runs from 0, smallest file, to 100, no compression; PNG loses nothing at
    // either end, so 9 only makes the file smaller.
    if (!imagen.save(ruta, "PNG", 9)) {
        std::fprintf(stderr, "No se pudo guardar %s\n", qPrintable(ruta));
        std::exit(1);
    }
    std::printf("%s  %lld bytes\n", qPrintable(ruta), QFileInfo(ruta).size());
}

void copiarAyuda(const QString& carpeta) {
    QDir origen(QStringLiteral(CALIX_AYUDA));
    QDirIterator it(origen.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString archivo = it.next();
        // The path relative to the source is kept, so img/a.png ends up in ayuda/img/a.png. The
        // folder is made first because QFile::copy does not create it, nor does it overwrite an
        // existing file.
        const QString copia =
            carpeta + QStringLiteral("/ayuda/") + origen.relativeFilePath(archivo);
        QDir().mkpath(QFileInfo(copia).path());
        QFile::copy(archivo, copia);
    }
}

// Tres lotes; el 2 con parcelas cargadas, pendientes, no ubicadas y dos generaciones.
void datosDeMuestra(Entorno& e) {
    for (int n : {1, 2, 3}) {
        e.agregarLote(n);
    }
    CBaseDatos& base = e.sesion().conexionLocal;
    // Generates 1480 parcels for lot 2: 1 to 1300 loaded, the last 180 pending, and 1 to 900 sent,
    // 500 in the first generation and 400 in the second. The CASE has no ELSE, so unsent parcels
    // keep a null send date. For i = 970 the sheet is 100 + 9 = 109, the partido 55 + 2 = 57, and
    // the parcel is not located because 970 is a multiple of 97.
    base.Ejecutar(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1480) "
        "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
        "par_Cargado, par_NoUbicada, par_Enviado, par_FecEnvio) "
        "SELECT 20123456789, 2, 100 + i / 100, 55 + i % 4, i, 0, i <= 1300, i % 97 = 0, "
        "i <= 900, CASE WHEN i <= 500 THEN '2008-03-10 09:15:02' "
        "WHEN i <= 900 THEN '2008-03-14 10:22:33' END FROM n"));
    // The lot's date repeats that of the second group of sent parcels, so the lot and its last
    // generation agree.
    base.Ejecutar(QStringLiteral(
        "UPDATE Varesta SET genero=1, par_fecha='2008-03-14 10:22:33' WHERE numero=2"));
    // Two loaded parcels give lot 1 something to write when main generates its results.
    base.Ejecutar(QStringLiteral(
        "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
        "par_Cargado) VALUES (20123456789, 1, 7, 55, 1, 0, 1), (20123456789, 1, 7, 55, 2, 0, 1)"));
}

// Supervisión del lote 2: un mes de trabajo de cuatro operadores y una verificación a medias.
void supervisionDeMuestra(Entorno& e) {
    Sesion& s = e.sesion();
    s.numeroActual = 2;
    // The condition is rebuilt after each change of numeroActual throughout this program; the two
    // session values have to go together.
    s.condicionActual = ArmarCondicion(s);
    const QDateTime inicio = e.reloj.momento;
    const char* const operadores[] = {"mgarcia", "jperez", "lsosa", "rdiaz"};
    for (int dia = 0; dia < 30; ++dia) {
        // The clock is moved through the 30 days before the starting moment, so each day's sums
        // are added with the clock on that day. Saturdays and Sundays, days 6 and 7, are skipped.
        e.reloj.momento = inicio.addDays(dia - 30);
        if (e.reloj.momento.date().dayOfWeek() > 5) {
            continue;
        }
        for (int o = 0; o < 4; ++o) {
            supervision::Sumandos t;
            // The figures come from the operator and day numbers, so they vary but repeat on each
            // run. Operator 2 on day 3 gets 110 + 113 % 70 - 24 = 129 parcels, 129 * 44 = 5676
            // keystrokes, 5 h 50 min of work and 20 min of pause. The count stays between 74 and
            // 179, never negative.
            t.cargadas = 110 + (o * 37 + dia * 13) % 70 - o * 12;
            t.noUbicadas = (o + dia) % 6;
            t.correcciones = (o * dia) % 4;
            t.teclas = t.cargadas * (38 + o * 3);
            t.msTrabajo = (5 * 3600 + ((o + dia) % 7) * 600) * 1000LL;
            t.msPausa = (((o * dia) % 5) * 300 + 900) * 1000LL;
            t.camposVerificados = 7 * (12 + o);
            t.erroresOperador = (o * 3 + dia) % 5 == 0 ? 1 + o % 2 : 0;
            t.erroresVerificador = (o + dia) % 9 == 0;
            supervision::SumarTrabajo(s, 2, QString::fromLatin1(operadores[o]), t);
        }
    }
    // Puts the clock back where it was before the sample is drawn.
    e.reloj.momento = inicio;
    // Gives the unsent parcels of lot 2 one shared address, so the verification picture at the end
    // can type known values whichever of them comes first.
    s.conexionLocal.Ejecutar(QStringLiteral(
        "UPDATE Parcelas SET par_Calle='AV. COSTANERA', par_Nro=1450, par_CodPo=4620, "
        "par_Localidad='PLAYA TORARIAN', par_EstEd=1 WHERE numero=2 AND par_Enviado=0"));
    // The operator stays as supervisor for the rest of the run, including the statistics and
    // verification windows.
    s.operador = QStringLiteral("supervisor");
    supervision::CrearMuestra(s, 2, 10, 20080314);
}

}  // namespace

// All the blocks share one environment and its databases, so their order matters: lot 3 is
// imported, then loaded, then edited for the history, and lot 2 is given addresses before its
// supervision data. Moving a block changes the pictures that follow.
int main(int argc, char* argv[]) {
    QApplication aplicacion(argc, argv);
    destino = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(destino);

    Entorno e;
    // The help files are put in place before startup, and frmAyuda shows them much later.
    copiarAyuda(e.carpeta());
    if (!e.arrancar()) {
        std::fprintf(stderr, "El arranque de muestra falló: %s\n",
                     qPrintable(e.mensajes.textos().join(QLatin1Char(' '))));
        return 1;
    }
    Sesion& s = e.sesion();
    datosDeMuestra(e);

    {
        frmAcercaDe acerca(s);
        acerca.comienzo = false;
        guardar(&acerca, QStringLiteral("acerca"));
    }
    {
        frmInicioMensaje bienvenida(s);
        bienvenida.cargar();
        guardar(&bienvenida, QStringLiteral("bienvenida"));
    }
    {
        MDI principal(s);
        principal.setWindowTitle(principal.windowTitle() + QStringLiteral(" - ") + s.razonSocial);
        principal.resize(820, 520);
        principal.show();
        frmDatosEmp* datos = frmDatosEmp::ejecutar(s, principal.area(), [] {});
        // The data window may not be created; the main window is then pictured without it.
        if (datos) {
            datos->subVentana()->move(90, 60);
        }
        guardar(&principal, QStringLiteral("principal"));
    }
    {
        frmListaDDJJ lista(s);
        lista.preparar();
        lista.grdDatos()->setCurrentIndex(lista.grdDatos()->model()->index(1, 0));
        guardar(&lista, QStringLiteral("lista"));
        QTest::mouseClick(lista.cmdMant(0), Qt::LeftButton);
        // Lots 1 to 3 already exist in the sample, so 4 is the first free number.
        lista.txtNro()->setText(QStringLiteral("4"));
        guardar(&lista, QStringLiteral("lista-agregar"));
        lista.hide();
    }
    {
        // Destino de los resultados: la carpeta propuesta de la entidad, abierta en el árbol. La
        // carpeta anfitriona hace de lugar para que no se vea el resto de la carpeta temporal.
        FrmRutaXml destino(s);
        destino.lugares.insert(
            1, rutaxml::Lugar{QStringLiteral("Tanux (%1)").arg(e.anfitrion()), e.anfitrion()});
        QDir(e.carpeta()).mkdir(QStringLiteral("resultados"));
        destino.cargar();
        guardar(&destino, QStringLiteral("destino"));
        destino.hide();
    }
    {
        // Generación real del lote 1 en la carpeta propuesta y la caja final que muestra.
        s.numeroActual = 1;
        s.condicionActual = ArmarCondicion(s);
        // Drops boxes recorded earlier, so the check below counts only those of this generation.
        e.cajas.mostradas.clear();
        const salida::Generado generado =
            salida::GenerarResultados(s, e.carpeta() + QLatin1Char('/') + s.cuitActual);
        MostrarAvisos(generado.avisos, s.mensajes, s.cajas);
        // Exactly one box with the final title is expected. Any other result, such as an extra
        // warning, stops the run instead of producing a misleading picture.
        if (e.cajas.mostradas.size() != 1 ||
            e.cajas.mostradas[0].titulo != QLatin1String("Archivo Generado")) {
            std::fprintf(stderr, "La generación de muestra falló: %s\n",
                         qPrintable(e.cajas.textos().join(QLatin1Char(' '))));
            return 1;
        }
        // The box was only recorded during the generation, so a real one is built from its title
        // and text to be drawn.
        QMessageBox caja(QMessageBox::Information, e.cajas.mostradas[0].titulo,
                         e.cajas.mostradas[0].texto, QMessageBox::Ok);
        guardar(&caja, QStringLiteral("generado"));
        caja.hide();
    }
    {
        // Importación en el lote 3, que no tiene parcelas: formato y resultado de una corrida.
        s.numeroActual = 3;
        s.condicionActual = ArmarCondicion(s);
        const QString archivo = e.carpeta() + QStringLiteral("/parcelas.txt");
        QFile texto(archivo);
        if (texto.open(QIODevice::WriteOnly)) {
            // Fixed-width lines, so the zero padding matters. For i = 25 the line starts with
            // sheet 000302, partido 006 and partida 000025; the 40 lines spread over sheets 300 to
            // 304.
            for (int i = 1; i <= 40; ++i) {
                // Planilla, partido 6, partida, parcela 7 y el resto de la nomenclatura.
                const QString linea =
                    QStringLiteral("%1").arg(300 + i / 10, 6, 10, QLatin1Char('0')) +
                    QStringLiteral("006") + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')) +
                    QStringLiteral("0007      01A 0000  0000   0000   0012   \r\n");
                texto.write(linea.toLatin1());
            }
        }
        // Closing flushes the buffered text to disk before the import opens the file.
        texto.close();
        frmImporta importa(s);
        guardar(&importa, QStringLiteral("importacion"));
        // The answer to the file dialog is queued before the click, because the import asks for
        // the file while the click is being handled.
        e.dialogos.respuestas.enqueue(archivo);
        importa.cmdImportar_Click();
        guardar(&importa, QStringLiteral("importacion-resultado"));
        importa.hide();
    }
    {
        // Carga del lote 3 recién importado: algunas parcelas ya tienen domicilio.
        CBaseDatos& base = s.conexionLocal;
        // Takes a real postal code and locality linked to partido 6, the one in the imported
        // lines, so the stored codes exist in the system tables.
        auto enlace = s.conexionSistema.AbrirConsulta(
            QStringLiteral("SELECT a.id_cpostal, a.id_localidad, b.t_localidad FROM "
                           "CPostal_lnk_pdos AS a, localidad AS b WHERE a.id_localidad = "
                           "b.id_localidad AND a.id_partido = 6 ORDER BY b.t_localidad LIMIT 1"),
            CBaseDatos::Instantanea);
        // Fills partidas 1 to 6. Partida 3, for example, gets number 1203 and activity 1; even
        // partidas get activity 0.
        base.Ejecutar(
            QStringLiteral("UPDATE Parcelas SET par_Calle='Av. San Martín', par_Nro=1200+par_Pda, "
                           "par_EstEd=1, par_Actividad=par_Pda%2, par_CodPo=?, par_CodLoc=?, "
                           "par_Localidad=?, par_Cargado=1, par_Fecha='2008-03-14 00:00:00' "
                           "WHERE numero=3 AND par_Pda<=6"),
            {enlace->Valor(QStringLiteral("id_cpostal")),
             enlace->Valor(QStringLiteral("id_localidad")),
             enlace->Valor(QStringLiteral("t_localidad"))});
        base.Ejecutar(QStringLiteral(
            "UPDATE Parcelas SET par_Cargado=1, par_NoUbicada=1 WHERE numero=3 AND par_Pda=8"));
        frmControl control(s);
        control.preparar(QStringLiteral("Detalle de Planillas de Varesta "), QString());
        control.irAFila(2);
        guardar(&control, QStringLiteral("carga"));
        QTest::mouseClick(control.cmdMant(6), Qt::LeftButton);
        control.findChild<QLineEdit*>(QStringLiteral("txtPlanillaB"))
            ->setText(QStringLiteral("300"));
        // Controls of an array share one object name, so they are told apart by position in the
        // list found.
        control.findChildren<QCheckBox*>(QStringLiteral("chkCargada")).value(1)->setChecked(true);
        guardar(&control, QStringLiteral("carga-busqueda"));
        QTest::mouseClick(control.cmdBusq(1), Qt::LeftButton);
        // Rows count from zero, so row 7 is for partida 8, marked as not located above.
        control.irAFila(7);
        guardar(&control, QStringLiteral("carga-noubicada"));
        control.irAFila(9);
        QTest::mouseClick(control.cmdMant(1), Qt::LeftButton);
        control.findChild<QLineEdit*>(QStringLiteral("txtCalle"))
            ->setText(QStringLiteral("Belgrano"));
        control.findChild<QLineEdit*>(QStringLiteral("txtNro"))->setText(QStringLiteral("455"));
        control.cboLocalidad()->setCurrentIndex(0);
        // Changing the index from code does not emit activated, which Qt reserves for the user's
        // choice, so it is emitted by hand for whatever the form does on selection.
        emit control.cboLocalidad()->activated(0);
        control.findChildren<QCheckBox*>(QStringLiteral("chkEstado")).value(1)->setChecked(true);
        guardar(&control, QStringLiteral("carga-edicion"));
        // Carga de corrido: la calle se completa con las ya cargadas en el partido.
        QTest::mouseClick(control.cmdMant(4), Qt::LeftButton);
        control.chkCargaContinua()->setChecked(true);
        control.irAFila(10);
        QTest::mouseClick(control.cmdMant(1), Qt::LeftButton);
        auto* calle = control.findChild<QLineEdit*>(QStringLiteral("txtCalle"));
        calle->setFocus();
        QApplication::processEvents();  // la entrada al campo marca todo; después se escribe
        // Real key presses are needed: setText would not open the completer's list. The letters
        // match the street stored above for partidas 1 to 6.
        QTest::keyClicks(calle, QStringLiteral("av"));
        guardar(&control, QStringLiteral("carga-corrido"));
        control.hide();
    }
    {
        // Historial del lote 3: la importación de arriba, guardados de dos operadores, una marca
        // de no ubicada y su deshacer.
        s.numeroActual = 3;
        s.condicionActual = ArmarCondicion(s);
        // Looks up the rowid by partida in lot 3, because the capture functions work with rowids
        // and the sample speaks of partidas.
        auto id = [&](int partida) {
            return s.conexionLocal
                .Escalar(QStringLiteral("SELECT rowid FROM Parcelas WHERE numero=3 AND par_Pda=?"),
                         {partida})
                .toLongLong();
        };
        captura::Domicilio d;
        d.calle = QStringLiteral("Belgrano");
        d.numero = QStringLiteral("455");
        d.edificado = true;
        d.codigoPostal = 1900;
        d.localidad = QStringLiteral("La Plata");
        s.operador = QStringLiteral("mgarcia");
        e.reloj.avanzar(600);
        // The row is read again right before each save, so the second save of partida 10 starts
        // from what the first one left. The clock advances in between to give the entries
        // different times.
        captura::GuardarParcela(s, id(10), captura::LeerParcela(s, id(10)), d);
        e.reloj.avanzar(1800);
        s.operador = QStringLiteral("jperez");
        d.calle = QStringLiteral("Belgrano Norte");
        d.actividad = true;
        captura::GuardarParcela(s, id(10), captura::LeerParcela(s, id(10)), d);
        e.reloj.avanzar(95);
        captura::MarcarNoUbicada(s, id(11));
        // Both uses of this optional below count on it having a value, which the mark just made on
        // partida 11 provides. The question is pictured before the undo is carried out.
        const std::optional<historial::Deshacible> deshacible = historial::UltimoDeshacible(s);
        QMessageBox pregunta(QMessageBox::Question, QStringLiteral("Deshacer"),
                             historial::TextoConfirmacion(*deshacible),
                             QMessageBox::Yes | QMessageBox::No);
        guardar(&pregunta, QStringLiteral("historial-deshacer"));
        pregunta.hide();
        e.reloj.avanzar(12);
        historial::Deshacer(s, *deshacible);
        e.reloj.avanzar(300);
        captura::GuardarParcela(s, id(12), captura::LeerParcela(s, id(12)), d);
        // Without a key the window covers the whole lot; the second window gets the key of partida
        // 10, the parcel saved twice.
        frmHistorial lote(s, std::nullopt);
        lote.preparar();
        guardar(&lote, QStringLiteral("historial-lote"));
        lote.hide();
        frmHistorial parcela(s, historial::ClaveDeFila(captura::LeerParcela(s, id(10))));
        parcela.preparar();
        parcela.resize(820, 360);
        guardar(&parcela, QStringLiteral("historial-parcela"));
        parcela.hide();
        s.operador = QStringLiteral("root");
    }
    {
        // Lote 2: las parcelas informadas en una generación.
        s.numeroActual = 2;
        s.condicionActual = ArmarCondicion(s);
        auto enlace = s.conexionSistema.AbrirConsulta(
            QStringLiteral("SELECT a.id_cpostal, a.id_localidad FROM CPostal_lnk_pdos AS a WHERE "
                           "a.id_partido = 55 ORDER BY a.id_cpostal LIMIT 1"),
            CBaseDatos::Instantanea);
        // The percent signs belong to SQLite's printf, not to Qt. Partida 5 has partido 56, so its
        // nomenclature starts with 056-000005-0001 and its street number is 105. The separate
        // columns repeat the same circumscription, section, block and parcel as the text.
        s.conexionLocal.Ejecutar(
            QStringLiteral("UPDATE Parcelas SET par_Nomen=printf('%03d-%06d-0001 -000000-04-C-0000 "
                           "-0000 -0000 -0021', par_Pdo, par_Pda), par_Circ=4, par_Secc='C', "
                           "par_MzaN=21, par_ParN=1, par_Calle='Moreno', par_Nro=100+par_Pda, "
                           "par_EstEd=1, par_CodPo=?, par_CodLoc=? WHERE numero=2"),
            {enlace->Valor(QStringLiteral("id_cpostal")),
             enlace->Valor(QStringLiteral("id_localidad"))});
        frmControl control(s);
        // The date is the send date given to parcels 501 to 900 in datosDeMuestra, written day
        // first; it has to match to the second.
        control.preparar(QStringLiteral("Varesta Informado 14/03/2008 10:22:33"),
                         QStringLiteral("14/03/2008 10:22:33"));
        guardar(&control, QStringLiteral("carga-informadas"));
        control.hide();
    }
    // Has to follow the block above, which writes a street and number on the whole of lot 2 and
    // would overwrite the shared address set here for unsent parcels.
    supervisionDeMuestra(e);
    {
        // Una semana de copias: las del arranque, las de operaciones y una pedida.
        respaldo::Respaldos respaldos(s);
        // Sólo las de la semana de muestra, no las que dejaron las ventanas de arriba.
        QDir(respaldos.Carpeta()).removeRecursively();
        const QDateTime lunes(QDate(2026, 12, 14), QTime(8, 31, 5));
        // Each copy is placed by days after Monday and minutes after 08:31:05, so {0, 515} falls
        // on Monday at 17:06:05.
        const struct {
            int dia, minutos;
            respaldo::Motivo motivo;
        } copias[] = {
            {0, 0, respaldo::Motivo::Arranque},     {0, 42, respaldo::Motivo::Importacion},
            {0, 515, respaldo::Motivo::Cierre},     {1, 3, respaldo::Motivo::Arranque},
            {1, 190, respaldo::Motivo::Generacion}, {1, 260, respaldo::Motivo::Borrado},
            {2, 1, respaldo::Motivo::Arranque},     {2, 95, respaldo::Motivo::Pedido}};
        // Entre copia y copia se cargan parcelas: cargadas y enviadas las distinguen.
        const QVariantList pendientes = [&] {
            QVariantList ids;
            auto r = s.conexionLocal.AbrirConsulta(
                QStringLiteral("SELECT rowid FROM Parcelas WHERE par_Cargado=0 ORDER BY rowid"),
                CBaseDatos::Instantanea);
            for (r->MoverPrimero(); !r->Fin(); r->MoverSiguiente()) {
                ids << r->Valor(0);
            }
            return ids;
        }();
        qsizetype cargadas = 0;
        for (const auto& c : copias) {
            e.reloj.momento = lunes.addDays(c.dia).addSecs(c.minutos * 60);
            // Up to nine more parcels are marked before each copy. The index cargadas carries on
            // from copy to copy, so the eight copies use at most 72 different parcels.
            for (qsizetype n = 0; n < 9 && cargadas < pendientes.size(); ++n, ++cargadas) {
                s.conexionLocal.Ejecutar(
                    QStringLiteral("UPDATE Parcelas SET par_Cargado=1 WHERE rowid=?"),
                    {pendientes[cargadas]});
            }
            respaldos.Tomar(c.motivo);
        }
        // Returns exactly the parcels marked above to pending, so the statistics and verification
        // windows below see lot 2 as it was.
        for (qsizetype n = 0; n < cargadas; ++n) {
            s.conexionLocal.Ejecutar(
                QStringLiteral("UPDATE Parcelas SET par_Cargado=0 WHERE rowid=?"), {pendientes[n]});
        }
        frmRespaldos ventana(s, false);
        ventana.resize(860, 380);
        guardar(&ventana, QStringLiteral("respaldos"));
        // La más nueva, dañada: con la base dañada la ventana propone la buena anterior.
        QFile mala(respaldos.Listar().first().ruta);
        // ReadWrite keeps the existing content, where WriteOnly would truncate it. Only the 4096
        // bytes after the first 4096 are replaced, so the file still starts as before and the
        // damage lies further in.
        if (mala.open(QIODevice::ReadWrite)) {
            mala.seek(4096);
            mala.write(QByteArray(4096, '\x5A'));
            mala.close();
        }
        frmRespaldos danada(s, true);
        danada.resize(860, 380);
        guardar(&danada, QStringLiteral("respaldos-danada"));
    }
    {
        frmAyuda ayuda(s);
        ayuda.MostrarContenido();
        ayuda.resize(700, 520);
        guardar(&ayuda, QStringLiteral("ayuda"));
    }
    {
        frmEstadisticas estadisticas(s, 2);
        guardar(&estadisticas, QStringLiteral("estadisticas"));
        estadisticas.chkResumen()->setChecked(true);
        guardar(&estadisticas, QStringLiteral("estadisticas-resumen"));
    }
    {
        frmVerificacion verificacion(s, 2);
        verificacion.txtCalle()->setText(QStringLiteral("AV. COSTANERA"));
        // The unsent parcels of lot 2 hold 1450, so 1540 does not match while the street, postal
        // code and locality do. Aceptar then empties the number and names it in the notice, which
        // is what the picture shows.
        verificacion.txtNro()->setText(QStringLiteral("1540"));
        verificacion.txtCPostal()->setText(QStringLiteral("4620"));
        verificacion.cboLocalidad()->setEditText(QStringLiteral("PLAYA TORARIAN"));
        verificacion.optEstado(1)->setChecked(true);
        verificacion.optActividad(1)->setChecked(true);
        verificacion.Aceptar();
        guardar(&verificacion, QStringLiteral("verificacion"));
    }
    {
        // Al mostrarse cierra las bases: va al final.
        MDI principal(s);
        frmCerrando cierre(s, principal.windowIcon());
        // exec blocks until the dialog ends, so the picture is queued first and taken from inside
        // the dialog's own event loop.
        QTimer::singleShot(0, &cierre, [&] { guardar(&cierre, QStringLiteral("cierre")); });
        cierre.exec();
    }
    return 0;
}
