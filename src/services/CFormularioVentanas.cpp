/*
 * Drives the controls of a window from two dynamic properties: Tag, whose keys set state, role,
 * validation and default rules, and DataField, which names the column to show. Most operations
 * collect widgets through Controles, read their tag with Etiqueta and LeerTag, and act only where
 * the relevant key is present. Both MostrarRegistro overloads share llenarCampos and differ only
 * in where a value comes from. No state lives here: the message service travels in DatosFormulario
 * and the sort state belongs to the caller.
 */
#include "services/Roles.h"
#include "services/CFormularioVentanas.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>

#include "services/Mensajes.h"

namespace {

bool dentroDe(const QWidget* control, const QWidget* contenedor) {
    // The walk starts at the parent, so a container does not count as being inside itself, while
    // controls nested at any depth do.
    for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        if (w == contenedor) {
            return true;
        }
    }
    return false;
}

QString textoDe(const QWidget* control) {
    if (auto* e = qobject_cast<const QLineEdit*>(control)) {
        return e->text();
    }
    if (auto* c = qobject_cast<const QComboBox*>(control)) {
        // A combo without a selected item counts as empty, whatever its edit box shows.
        return c->currentIndex() >= 0 ? c->currentText() : QString();
    }
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(control)) {
        return s->text();
    }
    if (auto* p = qobject_cast<const QPlainTextEdit*>(control)) {
        return p->toPlainText();
    }
    if (auto* t = qobject_cast<const QTextEdit*>(control)) {
        return t->toPlainText();
    }
    return QStringLiteral("x");  // casillas y opciones siempre tienen valor
}

// Writes a column value in the form each control type understands; control types not listed here
// are left untouched.
void ponerValor(QWidget* control, const QVariant& valor) {
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->setText(valor.isNull() ? QString() : valor.toString());
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        // The value is looked up among the item data, not the visible texts. findData gives -1
        // when nothing matches, which leaves the combo without a selection, the same as for a null
        // value.
        c->setCurrentIndex(valor.isNull() ? -1 : c->findData(valor));
    } else if (auto* b = qobject_cast<QAbstractButton*>(control); b && b->isCheckable()) {
        b->setChecked(valor.toBool());
    } else if (auto* l = qobject_cast<QLabel*>(control)) {
        l->setText(valor.toString());
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
        p->setPlainText(valor.toString());
    }
}

}  // namespace

QList<QWidget*> CFormularioVentanas::Controles(QWidget* formulario, const QString& contenedor) {
    QList<QWidget*> todos = formulario->findChildren<QWidget*>();
    if (contenedor.isEmpty()) {
        return todos;
    }
    QWidget* marco = formulario->findChild<QWidget*>(contenedor);
    QList<QWidget*> elegidos;
    // An unknown container name gives an empty list rather than the whole form, so ValidarDatos
    // then finds nothing to reject and returns true.
    if (!marco) {
        return elegidos;
    }
    for (QWidget* w : todos) {
        if (dentroDe(w, marco)) {
            elegidos << w;
        }
    }
    return elegidos;
}

QString CFormularioVentanas::Etiqueta(const QWidget* control) {
    // A control without the property gives an empty string, in which LeerTag finds no key.
    return control->property("Tag").toString();
}

void CFormularioVentanas::InicializarFormulario(QWidget* formulario, DatosFormulario& datos,
                                                CMensajes* mensajes) {
    Q_UNUSED(formulario);
    // Only the pointer is stored, so the message object must outlive every later ValidarDatos call
    // that receives these datos.
    datos.mensajes = mensajes;
}

void CFormularioVentanas::AplicarEstado(QWidget* formulario, const QString& estado, bool habilitar,
                                        bool mostrar) {
    // Text that is not a number converts to 0 and is therefore treated as state 0.
    const int numero = estado.toInt();
    for (QWidget* w : formulario->findChildren<QWidget*>()) {
        const QString tag = Etiqueta(w);
        if (tag.isEmpty()) {
            continue;
        }
        QString condicion;
        if (habilitar && LeerTag(tag, QStringLiteral("ENABLED"), condicion)) {
            // Controls without the ENABLED key keep their current state. An empty condition, as in
            // "ENABLED=", disables the control in every state.
            w->setEnabled(CumpleCondicion(condicion, numero));
        }
        // ROL=n: el rol que la acción pide en el servidor (roles::Rol); la ventana lleva el de
        // la sesión en su propiedad RolSesion (sin ella, el archivo: todo se puede).
        if (habilitar && LeerTag(tag, QStringLiteral("ROL"), condicion)) {
            const QVariant actual = formulario->property("RolSesion");
            const auto necesario = static_cast<roles::Rol>(condicion.toInt());
            if (actual.isValid() &&
                !roles::Alcanza(static_cast<roles::Rol>(actual.toInt()), necesario)) {
                // The role step runs after ENABLED and can only disable, so an insufficient role
                // wins over a state that has just enabled the control. In the reverse order
                // ENABLED would undo it.
                w->setEnabled(false);
                w->setToolTip(roles::SoloPara(necesario));
            }
        }
        if (mostrar && LeerTag(tag, QStringLiteral("VISIBLE"), condicion)) {
            w->setVisible(CumpleCondicion(condicion, numero));
        }
    }
}

// Checks the controls tagged REQ=SI and stops at the first empty one, so the user gets one warning
// at a time. With avisar false there is no message, but the focus still moves to that control.
bool CFormularioVentanas::ValidarDatos(QWidget* formulario, const DatosFormulario& datos,
                                       const QString& contenedor, bool avisar) {
    for (QWidget* w : Controles(formulario, contenedor)) {
        QString req;
        if (!LeerTag(Etiqueta(w), QStringLiteral("REQ"), req) || req != QLatin1String("SI")) {
            continue;
        }
        // Text made only of spaces counts as empty.
        if (textoDe(w).trimmed().isEmpty()) {
            if (avisar && datos.mensajes) {
                QString nombre =
                    w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName();
                datos.mensajes->MostrarAdvertencia(
                    QStringLiteral("Debe ingresar un valor en el campo \"%1\".").arg(nombre));
            }
            w->setFocus();
            return false;
        }
    }
    return true;
}

// Fills each control that has a DataField with whatever the valor function returns for that
// column. With controlDatos set, the container is ignored: the whole form is searched and only
// controls whose DTA key equals controlDatos are filled.
void CFormularioVentanas::llenarCampos(
    QWidget* formulario, const QString& controlDatos, const QString& contenedor,
    const std::function<std::optional<QVariant>(const QString&)>& valor) {
    for (QWidget* w : Controles(formulario, controlDatos.isEmpty() ? contenedor : QString())) {
        const QString campo = w->property("DataField").toString();
        if (campo.isEmpty()) {
            continue;
        }
        if (!controlDatos.isEmpty()) {
            QString dta;
            if (!LeerTag(Etiqueta(w), QStringLiteral("DTA"), dta) || dta != controlDatos) {
                continue;
            }
        }
        // No value and a null value differ: nullopt leaves the control as it was, while a null
        // QVariant is written and blanks it.
        if (const std::optional<QVariant> v = valor(campo)) {
            ponerValor(w, *v);
        }
    }
}

void CFormularioVentanas::MostrarRegistro(QWidget* formulario, const QString& controlDatos,
                                          const CRegistros& registros, const QString& contenedor,
                                          bool opcion) {
    Q_UNUSED(opcion);
    llenarCampos(formulario, controlDatos, contenedor,
                 [&registros](const QString& campo) -> std::optional<QVariant> {
                     // Valor throws for an unknown column or when there is no row to read, so both
                     // cases are tested first and the control keeps its content.
                     if (registros.TieneCampo(campo) && registros.HayRegistroActual()) {
                         return registros.Valor(campo);
                     }
                     return std::nullopt;
                 });
}

void CFormularioVentanas::MostrarRegistro(QWidget* formulario, const QString& controlDatos,
                                          const QVariantMap& fila, const QString& contenedor,
                                          bool opcion) {
    Q_UNUSED(opcion);
    llenarCampos(formulario, controlDatos, contenedor,
                 [&fila](const QString& campo) -> std::optional<QVariant> {
                     // The lookup lowers the DataField name, so the keys of fila must already be
                     // lower case; a key such as "Nombre" would never be found.
                     const auto it = fila.constFind(campo.toLower());
                     if (it == fila.constEnd()) {
                         return std::nullopt;
                     }
                     return *it;
                 });
}

void CFormularioVentanas::LimpiarControles(QWidget* formulario, const QString& contenedor,
                                           bool opcion) {
    Q_UNUSED(opcion);
    for (QWidget* w : Controles(formulario, contenedor)) {
        QString def;
        // Only controls that carry DEF are reset. "DEF=" is present with an empty value and clears
        // the control, whereas a tag without the key leaves it alone.
        if (!LeerTag(Etiqueta(w), QStringLiteral("DEF"), def)) {
            continue;
        }
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(def);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // For a combo the default is an item position, not its data: "DEF=2" selects the third
            // item and an empty default selects none.
            c->setCurrentIndex(def.isEmpty() ? -1 : def.toInt());
            if (def == QLatin1String("-1") && c->isEditable()) {
                c->setEditText(QString());
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) {
            // Both "1" and "-1" mean checked; any other default unchecks the button.
            const bool marcar = def == QLatin1String("1") || def == QLatin1String("-1");
            if (auto* r = qobject_cast<QRadioButton*>(b); r && !marcar) {
                // Un grupo exclusivo no deja desmarcar su única opción marcada.
                const bool excl = r->autoExclusive();
                r->setAutoExclusive(false);
                r->setChecked(false);
                r->setAutoExclusive(excl);
            } else {
                b->setChecked(marcar);
            }
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            p->setPlainText(def);
        }
    }
}

void CFormularioVentanas::LlenarCombo(CBaseDatos& conexion, const QString& sql, QComboBox* combo,
                                      const QString& campoTexto, bool limpiar,
                                      const QString& campoDato, bool conDato) {
    Q_UNUSED(limpiar);
    auto registros = conexion.AbrirConsulta(sql, CBaseDatos::Instantanea);
    // Adding the first item to an empty combo makes Qt select it and emit a change signal. Signals
    // stay blocked until the function returns, so slots connected to the combo react neither to
    // the filling nor to the restored index.
    const QSignalBlocker bloqueo(combo);
    const int antes = combo->currentIndex();
    for (registros->MoverPrimero(); !registros->Fin(); registros->MoverSiguiente()) {
        // Item data is stored as an integer, so a NULL or non-numeric column becomes 0. When
        // conDato is false, campoDato is never read.
        const QVariant dato = conDato ? QVariant(registros->Valor(campoDato).toInt()) : QVariant();
        combo->addItem(registros->Valor(campoTexto).toString(), dato);
    }
    // New items go after the existing ones, so the earlier index still points to the same item,
    // and a combo that had no selection stays that way.
    combo->setCurrentIndex(antes);
}

int CFormularioVentanas::BuscarEnCombo(const QString& valor, QComboBox* combo, bool porDato,
                                       bool parcial) {
    Q_UNUSED(parcial);
    for (int i = 0; i < combo->count(); ++i) {
        // Data is compared as text, so item data 12 is found with the value "12". The match is
        // exact and case-sensitive, the first of several equal items wins, and -1 means not found.
        const QString texto = porDato ? combo->itemData(i).toString() : combo->itemText(i);
        if (texto == valor) {
            return i;
        }
    }
    return -1;
}

// Keeps column and direction in one signed number, so columna must start at 1, as zero has no
// sign. From 0, a click on column 3 gives 3 (ascending), a second click gives -3 (descending), and
// a click on column 2 then gives 2.
void CFormularioVentanas::MarcarOrden(QHeaderView* encabezado, int columna, qint16& estadoOrden,
                                      int opcion) {
    Q_UNUSED(opcion);
    // Otra columna: ascendente; la misma columna: invierte el sentido.
    estadoOrden = qAbs(estadoOrden) == columna ? static_cast<qint16>(-estadoOrden)
                                               : static_cast<qint16>(columna);
    if (encabezado) {
        encabezado->setSortIndicatorShown(true);
        // Header sections count from 0, hence the subtraction.
        encabezado->setSortIndicator(columna - 1,
                                     estadoOrden > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

void CFormularioVentanas::AsignarImagenes(const QList<QAbstractButton*>& botones) {
    QStyle* estilo = QApplication::style();
    for (QAbstractButton* b : botones) {
        QString acc;
        LeerTag(Etiqueta(b), QStringLiteral("ACC"), acc);
        if (acc.isEmpty()) {
            // Without an ACC key the whole tag is taken as the action, so a button tagged just "A"
            // gets the same icon as one tagged "ACC=A".
            acc = Etiqueta(b).trimmed();
        }
        // SP_CustomBase serves as the "no icon" mark: a button whose action is not in the list
        // keeps the icon it already had.
        QStyle::StandardPixmap icono = QStyle::SP_CustomBase;
        if (acc == QLatin1String("A"))
            icono = QStyle::SP_FileDialogNewFolder;
        else if (acc == QLatin1String("E"))
            icono = QStyle::SP_TrashIcon;
        else if (acc == QLatin1String("X"))
            icono = QStyle::SP_DialogSaveButton;
        else if (acc == QLatin1String("O"))
            icono = QStyle::SP_DialogApplyButton;
        else if (acc == QLatin1String("C"))
            icono = QStyle::SP_DialogCancelButton;
        else if (acc == QLatin1String("S"))
            icono = QStyle::SP_DialogCloseButton;
        else if (acc == QLatin1String("M"))
            icono = QStyle::SP_FileDialogDetailedView;
        else if (acc == QLatin1String("BUSCAR"))
            icono = QStyle::SP_FileDialogContentsView;
        else if (acc == QLatin1String("IMPORTAR"))
            icono = QStyle::SP_ArrowDown;
        else if (acc == QLatin1String("NOUBICADA"))
            icono = QStyle::SP_MessageBoxWarning;
        if (icono != QStyle::SP_CustomBase) {
            b->setIcon(estilo->standardIcon(icono));
        }
    }
}
