/*
 * Dialog that shows the quality findings of the current lot in three trees and lets the operator
 * act on them. Cargar is the centre: it runs the analysis, keeps it in resultado_ and refills the
 * trees, whose items hold only an index into that result or a parcel id. Unifying, undoing and
 * opening a parcel end by calling Cargar again, so the lists match the data after each change.
 * Enter, item activation and the buttons lead to the same methods, and errors from the engine are
 * shown as messages without closing the dialog.
 */
#include "quality/frmCalidad.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTreeWidget>

#include "data/Sesion.h"
#include "services/ErrorBase.h"
#include "services/Mensajes.h"
#include "ui_frmCalidad.h"

using namespace calidad;

// Only wires the form; the trees stay without findings until Cargar runs.
frmCalidad::frmCalidad(Sesion& sesion, QWidget* padre)
    : QDialog(padre), sesion_(sesion), ui_(std::make_unique<Ui::frmCalidad>()) {
    ui_->setupUi(this);
    setWindowTitle(
        QStringLiteral("Calidad de los domicilios - Varesta %1").arg(sesion_.numeroActual));
    for (QTreeWidget* arbol : {ui_->trvCalles, ui_->trvDuplicados, ui_->trvFuera}) {
        // The filter catches Enter before the tree does, while itemActivated covers the other ways
        // of activating an item. The item it passes is ignored because AbrirElegido works from the
        // focus and the current item.
        arbol->installEventFilter(this);
        arbol->header()->setStretchLastSection(true);
        connect(arbol, &QTreeWidget::itemActivated, this, [this] { AbrirElegido(); });
    }
    connect(ui_->cmdUnificar, &QPushButton::clicked, this, &frmCalidad::UnificarElegido);
    connect(ui_->cmdDeshacer, &QPushButton::clicked, this, &frmCalidad::DeshacerUltima);
    connect(ui_->cmdReleer, &QPushButton::clicked, this, &frmCalidad::Cargar);
    connect(ui_->cmdSalir, &QPushButton::clicked, this, &QDialog::accept);
    // La lista que se muestra toma el foco: las flechas andan enseguida.
    connect(ui_->tabListas, &QTabWidget::currentChanged, this, [this](int i) {
        if (QWidget* pagina = ui_->tabListas->widget(i)) {
            if (auto* arbol = pagina->findChild<QTreeWidget*>()) {
                arbol->setFocus();
            }
        }
    });
    // Se abre en la lista de calles: Intro unifica el primer grupo.
    ui_->trvCalles->setFocus();
    // Kept as a replaceable function so that UnificarElegido does not depend on the input box. The
    // forms come ordered by use, so index 0 preselects the proposed one; the box is editable and
    // admits a form not in the list. Cancelling gives nullopt, which is not the same as accepting
    // an empty text.
    elegirDestino = [this](const GrupoCalle& g) -> std::optional<QString> {
        QStringList formas;
        for (const Ortografia& o : g.ortografias) {
            formas << o.calle;
        }
        bool ok = false;
        const QString elegida = QInputDialog::getItem(
            this, QStringLiteral("Unificar"),
            QStringLiteral("Calle que queda en las %1 parcelas sin enviar del grupo (partido "
                           "%2).\nElija una forma o escriba otra:")
                .arg(g.parcelas())
                .arg(g.partido),
            formas, 0, true, &ok);
        return ok ? std::optional<QString>(elegida) : std::nullopt;
    };
}

frmCalidad::~frmCalidad() = default;

QTreeWidget* frmCalidad::trvCalles() const {
    return ui_->trvCalles;
}
QTreeWidget* frmCalidad::trvDuplicados() const {
    return ui_->trvDuplicados;
}
QTreeWidget* frmCalidad::trvFuera() const {
    return ui_->trvFuera;
}
QString frmCalidad::tituloPestana(int i) const {
    return ui_->tabListas->tabText(i);
}

// Analyses the lot again from the start and rebuilds everything shown. The selection is not kept:
// each tree goes back to its first entry.
void frmCalidad::Cargar() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including an exception that is not an ErrorBase.
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        resultado_ = Analizar(sesion_);
    } catch (const ErrorBase& e) {
        // After a failure the old result is dropped, so the trees and tab counts go to zero
        // instead of showing findings that may no longer hold.
        resultado_ = {};
        sesion_.mensajes->MostrarError(e.descripcion());
    }
    ui_->lblResumen->setText(
        QStringLiteral("%1 parcelas cargadas sin enviar revisadas. Intro: unificar una calle o "
                       "abrir una parcela en la carga; Ctrl+Z: deshacer la última unificación; "
                       "F5: releer.")
            .arg(sesion_.regional.toString(resultado_.parcelasLeidas)));
    llenarCalles();
    llenarHallazgos(ui_->trvDuplicados, resultado_.duplicados);
    llenarHallazgos(ui_->trvFuera, resultado_.fueraDeRango);
    // Tabs are addressed by position, so their order in the form must stay streets, duplicates,
    // out of the ordinary. The "&" marks the Alt letter, which differs in each one.
    ui_->tabListas->setTabText(0, QStringLiteral("&Calles (%1)").arg(resultado_.calles.size()));
    ui_->tabListas->setTabText(
        1, QStringLiteral("Du&plicados (%1)").arg(resultado_.duplicados.size()));
    ui_->tabListas->setTabText(
        2, QStringLiteral("&Fuera de lo común (%1)").arg(resultado_.fueraDeRango.size()));
}

void frmCalidad::llenarCalles() {
    QTreeWidget* arbol = ui_->trvCalles;
    arbol->clear();
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < resultado_.calles.size(); ++i) {
        const GrupoCalle& g = resultado_.calles[i];
        auto* item =
            new QTreeWidgetItem({QStringLiteral("Partido %1%2: %3 formas")
                                     .arg(g.partido)
                                     .arg(g.probable ? QStringLiteral(" (probable)") : QString())
                                     .arg(g.ortografias.size()),
                                 QString::number(g.parcelas()), g.propuesta()});
        // The position in resultado_.calles links the item to its group. It holds only while that
        // list is unchanged, which is why the tree is refilled whenever the result is replaced.
        item->setData(0, kRolGrupo, i);
        for (const Ortografia& o : g.ortografias) {
            auto* hijo = new QTreeWidgetItem(
                item, {QLatin1Char('"') + o.calle + QLatin1Char('"'), QString::number(o.parcelas)});
            // Each spelling carries the index of its group, so standing on a child chooses the
            // whole group.
            hijo->setData(0, kRolGrupo, i);
        }
        items << item;
    }
    arbol->addTopLevelItems(items);
    arbol->expandAll();
    arbol->resizeColumnToContents(0);
    if (!items.isEmpty()) {
        arbol->setCurrentItem(items.first());
    }
}

// Serves both trees of findings: a heading per finding with its parcels below. Duplicates get no
// prefix because they have their own tab, while the other tab mixes numbers with postal codes and
// localities.
void frmCalidad::llenarHallazgos(QTreeWidget* arbol, const QList<Hallazgo>& hallazgos) {
    arbol->clear();
    QList<QTreeWidgetItem*> items;
    for (const Hallazgo& h : hallazgos) {
        const QString tipo = h.tipo == TipoHallazgo::Duplicado ? QString()
                             : h.tipo == TipoHallazgo::Numero
                                 ? QStringLiteral("Número: ")
                                 : QStringLiteral("Código postal o localidad: ");
        auto* item = new QTreeWidgetItem(
            {QStringLiteral("%1Partido %2, %3").arg(tipo).arg(h.partido).arg(h.calle)});
        item->setToolTip(0, h.detalle);
        // The detail goes in the column where the parcels below show their street, besides the
        // tooltip.
        item->setText(4, h.detalle);
        for (const ParcelaHallada& p : h.parcelas) {
            auto* hijo = new QTreeWidgetItem(
                item, {QString(), QString::number(p.planilla), QString::number(p.partida),
                       QString::number(p.parcela), p.calle,
                       QString::number(p.numero) + (p.medio ? QStringLiteral(" y 1/2") : QString()),
                       QString::number(p.codigoPostal), p.localidad});
            // Only parcels store an id. The heading has none, and AbrirElegido reads that absence
            // as 0 and does nothing.
            hijo->setData(0, kRolParcela, p.id);
        }
        items << item;
    }
    arbol->addTopLevelItems(items);
    arbol->expandAll();
    if (!items.isEmpty()) {
        // La primera parcela: Intro la abre enseguida.
        arbol->setCurrentItem(items.first()->child(0) ? items.first()->child(0) : items.first());
    }
}

// The pointer refers to an element of resultado_ and stops being valid when Cargar replaces it. It
// is null when nothing is selected or the index is out of range.
const GrupoCalle* frmCalidad::grupoElegido() const {
    const QTreeWidgetItem* item = ui_->trvCalles->currentItem();
    if (!item) {
        return nullptr;
    }
    const int i = item->data(0, kRolGrupo).toInt();
    return i >= 0 && i < resultado_.calles.size() ? &resultado_.calles[i] : nullptr;
}

// Asks for the destination, asks for confirmation and then has Unificar make the change. Giving up
// at either question leaves everything as it was.
void frmCalidad::UnificarElegido() {
    const GrupoCalle* g = grupoElegido();
    if (!g) {
        sesion_.mensajes->MostrarInformacion(
            QStringLiteral("Elija en la lista de calles el grupo que quiere unificar."));
        return;
    }
    // A copy, so the group stays valid while the questions are open whatever happens to
    // resultado_.
    const GrupoCalle grupo = *g;
    const std::optional<QString> destino = elegirDestino ? elegirDestino(grupo) : std::nullopt;
    if (!destino) {
        return;
    }
    // Every spelling of the group is sent as an origin, including the one that may have been
    // chosen as destination.
    QStringList origenes;
    for (const Ortografia& o : grupo.ortografias) {
        origenes << o.calle;
    }
    if (!sesion_.mensajes->Confirmar(
            QStringLiteral("¿Poner \"%1\" en las parcelas sin enviar del partido %2 con %3?")
                .arg(destino->trimmed())
                .arg(grupo.partido)
                .arg(QLatin1Char('"') + origenes.join(QStringLiteral("\", \"")) + QLatin1Char('"')),
            QStringLiteral("Unificar"), true)) {
        return;
    }
    try {
        const qint64 n = Unificar(sesion_, grupo.partido, origenes, *destino);
        sesion_.mensajes->MostrarInformacion(
            QStringLiteral("Se unificaron %1 parcelas. Ctrl+Z lo deshace.").arg(n));
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        // Unificar changes nothing when it throws, so the lists shown still hold and are not read
        // again.
        return;
    }
    Cargar();
}

// Undoes the unification that UltimaUnificacion finds in the lot, not one remembered by this
// dialog, so it also works for one made before opening it. The try covers the search as well as
// the undo, since both work through the session.
void frmCalidad::DeshacerUltima() {
    try {
        const std::optional<UnificacionHecha> u = UltimaUnificacion(sesion_);
        if (!u) {
            sesion_.mensajes->MostrarInformacion(
                QStringLiteral("No hay ninguna unificación suya en este Varesta para deshacer."));
            return;
        }
        if (!sesion_.mensajes->Confirmar(
                QStringLiteral("¿Deshacer la unificación %1 (%2 parcelas)?")
                    .arg(u->detalle)
                    .arg(u->parcelas),
                QStringLiteral("Deshacer"), false)) {
            return;
        }
        const qint64 n = DeshacerUnificacion(sesion_, *u);
        sesion_.mensajes->MostrarInformacion(
            QStringLiteral("Volvieron a su calle %1 parcelas.").arg(n));
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        return;
    }
    Cargar();
}

// What happens depends on the tree with the focus: a street is unified, and a parcel from the
// other two is opened.
void frmCalidad::AbrirElegido() {
    QWidget* foco = focusWidget();
    if (foco == ui_->trvCalles) {
        UnificarElegido();
        return;
    }
    auto* arbol = qobject_cast<QTreeWidget*>(foco);
    if (!arbol || !arbol->currentItem()) {
        return;
    }
    const qint64 id = arbol->currentItem()->data(0, kRolParcela).toLongLong();
    // Zero is a heading without a parcel id; an unset abrirParcela means that nobody offered a way
    // to open it.
    if (id == 0 || !abrirParcela) {
        return;
    }
    abrirParcela(id);
    // The parcel may have been corrected while open, so the findings are worked out again.
    Cargar();
}

// Returning true consumes Enter, so neither the tree nor the default button of the dialog acts on
// it as well. Other keys follow their normal course.
bool frmCalidad::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress && qobject_cast<QTreeWidget*>(objeto)) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            AbrirElegido();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Receives the keys that the focused control did not use. Undo is compared as the platform's
// standard shortcut, not as a fixed combination.
void frmCalidad::keyPressEvent(QKeyEvent* evento) {
    if (evento->matches(QKeySequence::Undo)) {
        DeshacerUltima();
        return;
    }
    if (evento->key() == Qt::Key_F5) {
        Cargar();
        return;
    }
    QDialog::keyPressEvent(evento);
}
